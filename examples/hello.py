# Greets the name given on the command line, or the world.
name = "world"
if len(ARGV) > 1:
    name = ARGV[1]
print("Hello, " + name + "!")
