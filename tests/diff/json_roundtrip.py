# Module json: dumps of every kind of value JSON carries, loads of
# documents back (every value survives the round trip), and the documents
# both languages refuse, as "error" (the texts are checked by
# tests/builtins/json_test.cpp). Whole floats are left out: velkor's
# numbers have no int or float of their own, and dump as ints.
import json

values = [None, 0, 1, -1, 2 ** 53, 2 ** 64, 0.5, -2.25, 0.1, 1 / 3, 123456.789, 1 / 10000, 1 / 100000, 15 / 100000000, 123 / 1000000000, 2 ** 0.5 * 10 ** 10,
          "", "abc", "quote \" back \\ slash /", "\n\r\t" + chr(8) + chr(12) + chr(1) + chr(31) + chr(127), "é", "日本", "😀", [], {}, [1, [2, [3]]],
          {"a": 1, "b": [None, "x"], "c": {"d": {}}}, {1: "one", 2.5: "two", None: "none"}]
for v in values:
    text = json.dumps(v)
    print(text, int(json.dumps(json.loads(text)) == text))
docs = ['1', ' [1, 2 , 3 ] ', '{"a": {"b": [null, [], {}]}}', '"\\u00e9\\ud83d\\ude00\\n\\/"', '-0', '1E-2', '25e-1', '125E-3',
        '9007199254740992', '[]', '{}', '{"k": 1, "k": 2, "j": 3}', '"\\ud800"', 'NaN', '-Infinity', '[1e400]', '"tab\\there"']
for d in docs:
    v = json.loads(d)
    print(d, json.dumps(v))
for bad in ['', ' ', '[1,]', '{"a":1,}', '{"a" 1}', '{1:2}', '[1 2]', '"abc', '"a\\x"', '"a\\u12g4"', '"a\tb"', 'nul', '01', '1.', '-',
            '[\n  1,\n  x]', '"\\', '[', '{', '{"a"', '{"a":', '1 2', '"é" x', '\ufeff1', '[' * 500 + ']' * 500, '[' * 1001 + ']' * 1001, '{"a":' * 1001]:
    try:
        v = json.loads(bad)
        print("loaded")
    except:
        print("error")
for bad in [json, json.dumps, [1, 2, json.loads]]:
    try:
        json.dumps(bad)
        print("dumped")
    except:
        print("error")
cycle = [1]
cycle.append(cycle)
deep = []
for i in range(1200):
    deep = [deep]
for bad in [cycle, deep, {(1, 2): 1}]:
    try:
        json.dumps(bad)
        print("dumped")
    except:
        print("error")
f = open("json_roundtrip.json", "w")
json.dump({"saved": [1, 2.5, "three"]}, f)
f.close()
f = open("json_roundtrip.json", "r")
print(json.load(f)["saved"][2])
f.close()
