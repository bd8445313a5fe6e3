save("c1.vkc", compile("print('c1 from the cache alone')", "c1.py"))
import c1
# expect: c1 from the cache alone
save("c2.vkc", compile("print('c2 stale cache')", "c2.py"))
save("c2.py", "print('c2 recompiled')")
system("touch -d '+10 seconds' c2.py")
import c2
# expect: c2 recompiled
print(load("c2.vkc") == compile(load("c2.py"), "c2.py"))
# expect: 1

# modification times (seconds since the epoch, with fractions) of the source
# and of its cache: only a cache from a later whole second is used, so an
# edit in the same second as the cache was written is never missed
import_module = BUILTINS["import"]
for case in [
        ["same_instant", "1700000000.5", "1700000000.5"],
        ["edited_after_cache", "1700000000.7", "1700000000.2"],
        ["cached_after_edit", "1700000000.2", "1700000000.7"],
        ["cache_a_second_later", "1700000000.9", "1700000001.0"],
        ["cache_older", "1700000005", "1700000001"]]:
    name = case[0]
    save(name + ".py", "print('" + name + ": source')")
    save(name + ".vkc", compile("print('" + name + ": cached image')", name + ".py"))
    system("touch -d @" + case[1] + " " + name + ".py; touch -d @" + case[2] + " " + name + ".vkc")
    import_module(name)
# expect: same_instant: source
# expect: edited_after_cache: source
# expect: cached_after_edit: source
# expect: cache_a_second_later: cached image
# expect: cache_older: source
