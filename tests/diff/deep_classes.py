# A class chain 900 classes deep, written out as a module and imported:
# attributes and methods are found at every depth, the nearest override
# first.
lines = ["class C0:", "    base = 'C0'", "    def who(self):", "        return 'C0'"]
for i in range(1, 900):
    lines.append("class C" + str(i) + "(C" + str(i - 1) + "):")
    if i % 100 == 0:
        lines.append("    def who(self):")
        lines.append("        return 'C" + str(i) + "'")
    else:
        lines.append("    pass")
f = open("chain.py", "w")
f.write("\n".join(lines) + "\n")
f.close()
import chain
x = chain.C899()
x.own = 1
print(x.base, x.who(), x.own, chain.C150().who(), chain.C99().who(), chain.C899.who(x))
