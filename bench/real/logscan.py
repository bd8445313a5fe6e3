# A log scanner with re: generated access-log lines are matched by a compiled pattern
# with groups, counted by status and path, and searched for slow requests and addresses.
import re

METHODS = ["GET", "GET", "GET", "POST", "PUT", "DELETE"]
PATHS = ["/", "/index.html", "/api/items", "/api/items/42", "/login", "/static/app.js",
         "/static/site.css", "/api/users", "/search"]
STATUS = [200, 200, 200, 200, 304, 404, 500, 302]


def make_log(n):
    seed = 31337
    lines = []
    for i in range(n):
        seed = (seed * 48271) % 2147483647
        ip = "10." + str(seed % 4) + "." + str((seed >> 3) % 256) + "." + str((seed >> 11) % 256)
        seed = (seed * 48271) % 2147483647
        method = METHODS[seed % 6]
        path = PATHS[(seed >> 4) % 9]
        status = STATUS[(seed >> 8) % 8]
        seed = (seed * 48271) % 2147483647
        ms = seed % 2000
        hour = int(i * 24 / n)
        when = "2024-03-07T" + str(100 + hour)[1:] + ":" + str(100 + i % 60)[1:] + ":00"
        line = ip + " - - [" + when + "] \"" + method + " " + path + " HTTP/1.1\" " + str(status) + " " + str(ms) + "ms"
        if seed % 50 == 0:
            line = "# malformed entry " + str(i)
        lines.append(line)
    return "\n".join(lines)


ENTRY = re.compile(r"^(\d+\.\d+\.\d+\.\d+) - - \[([0-9T:-]+)\] \"([A-Z]+) (\S+) HTTP/1\.1\" (\d{3}) (\d+)ms$")
API = re.compile(r"^/api/(\w+)(?:/(\d+))?$")

text = make_log(120000)
by_status = {}
by_resource = {}
slow = 0
bad = 0
hours = {}
for line in text.split("\n"):
    m = ENTRY.match(line)
    if m is None:
        bad += 1
        continue
    status = m.group(5)
    if status in by_status:
        by_status[status] += 1
    else:
        by_status[status] = 1
    api = API.match(m.group(4))
    if api is not None:
        name = api.group(1)
        if api.group(2) is not None:
            name = name + "/id"
        if name in by_resource:
            by_resource[name] += 1
        else:
            by_resource[name] = 1
    if int(m.group(6)) >= 1500:
        slow += 1
        h = m.group(2)[11:13]
        if h in hours:
            hours[h] += 1
        else:
            hours[h] = 1
keys = [k for k in by_status]
keys.sort()
print("bad", bad, "slow", slow)
print("status", " ".join([k + ":" + str(by_status[k]) for k in keys]))
names = [k for k in by_resource]
names.sort()
print("api", " ".join([k + ":" + str(by_resource[k]) for k in names]))
print("slow 00", hours["00"], "slow 23", hours["23"])
errors = re.findall(r"\" 5\d\d ", text)
addresses = re.findall(r"^10\.3\.\d+\.\d+", text, re.MULTILINE)
print("errors", len(errors), "from 10.3", len(addresses))
print("masked", len(re.sub(r"\d+ms", "?ms", text)))
