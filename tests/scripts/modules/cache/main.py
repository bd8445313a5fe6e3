save("c1.vkc", compile("print('c1 from the cache alone')", "c1.py"))
import c1
# expect: c1 from the cache alone
save("c2.vkc", compile("print('c2 stale cache')", "c2.py"))
save("c2.py", "print('c2 recompiled')")
system("touch -d '+10 seconds' c2.py")
import c2
# expect: c2 recompiled
save("c3.py", "print('c3 cache as new as the source')")
save("c3.vkc", compile("print('c3 cached image')", "c3.py"))
system("touch -r c3.py c3.vkc")
import c3
# expect: c3 cached image
print(load("c2.vkc") == compile(load("c2.py"), "c2.py"))
# expect: 1
