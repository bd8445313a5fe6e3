# exit: 0
save("c1.vkc", compile("print('c1 from the cache alone')", "c1.py"))
import c1
save("c2.vkc", compile("print('c2 stale cache')", "c2.py"))
save("c2.py", "print('c2 recompiled')")
system("touch -d '+10 seconds' c2.py")
import c2
save("c3.py", "print('c3 cache as new as the source')")
save("c3.vkc", compile("print('c3 cached image')", "c3.py"))
system("touch -r c3.py c3.vkc")
import c3
print(load("c2.vkc") == compile(load("c2.py"), "c2.py"))
