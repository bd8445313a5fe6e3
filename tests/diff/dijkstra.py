# Graph algorithms on a small map: heap queue, Dijkstra, BFS, Prim, Kahn.

class MinHeap:
    def __init__(self):
        self.items = []
    def push(self, entry):
        a = self.items
        a.append(entry)
        i = len(a) - 1
        while i > 0:
            parent = (i - 1) >> 1
            if a[i] < a[parent]:
                a[i], a[parent] = a[parent], a[i]
                i = parent
            else:
                return
    def pop(self):
        a = self.items
        top = a[0]
        last = a.pop()
        if len(a) > 0:
            a[0] = last
            i = 0
            while 1:
                small = i
                for c in [2 * i + 1, 2 * i + 2]:
                    if c < len(a) and a[c] < a[small]:
                        small = c
                if small == i:
                    return top
                a[i], a[small] = a[small], a[i]
                i = small
        return top

def build_graph(edges):
    g = {}
    for e in edges:
        for end in [[e[0], e[1]], [e[1], e[0]]]:
            if end[0] not in g:
                g[end[0]] = []
            g[end[0]].append([end[1], e[2]])
    return g

def sorted_keys(d):
    ks = []
    for k in d:
        ks.append(k)
    ks.sort()
    return ks

def dijkstra(g, source):
    dist = {source: 0}
    prev = {}
    heap = MinHeap()
    heap.push([0, source])
    while len(heap.items) > 0:
        entry = heap.pop()
        node = entry[1]
        if entry[0] > dist[node]:
            continue
        for edge in g[node]:
            nd = entry[0] + edge[1]
            if edge[0] not in dist or nd < dist[edge[0]]:
                dist[edge[0]] = nd
                prev[edge[0]] = node
                heap.push([nd, edge[0]])
    return [dist, prev]

def path_to(prev, source, target):
    path = target
    while target != source:
        target = prev[target]
        path = target + "-" + path
    return path

def hops(g, source):
    level = {source: 0}
    queue = [source]
    head = 0
    while head < len(queue):
        node = queue[head]
        head = head + 1
        for edge in g[node]:
            if edge[0] not in level:
                level[edge[0]] = level[node] + 1
                queue.append(edge[0])
    return level

def prim(g, start):
    seen = {}
    heap = MinHeap()
    heap.push([0, start, start])
    total = 0
    used = []
    while len(heap.items) > 0:
        e = heap.pop()
        if e[1] in seen:
            continue
        seen[e[1]] = 1
        total = total + e[0]
        if e[1] != e[2]:
            used.append(e[2] + e[1])
        for edge in g[e[1]]:
            if edge[0] not in seen:
                heap.push([edge[1], edge[0], e[1]])
    return [total, used]

def bump(d, k, n):
    if k not in d:
        d[k] = 0
    d[k] = d[k] + n

def topo_order(deps):
    indeg = {}
    for k in sorted_keys(deps):
        bump(indeg, k, 0)
        for d in deps[k]:
            bump(indeg, d, 1)
    ready = []
    for k in sorted_keys(indeg):
        if indeg[k] == 0:
            ready.append(k)
    order = []
    while len(ready) > 0:
        ready.sort()
        n = ready[0]
        ready = ready[1:]
        order.append(n)
        if n in deps:
            for d in deps[n]:
                indeg[d] = indeg[d] - 1
                if indeg[d] == 0:
                    ready.append(d)
    return " ".join(order)

def main():
    edges = [["A", "B", 7], ["A", "C", 9], ["A", "F", 14], ["B", "C", 10], ["B", "D", 15],
             ["C", "D", 11], ["C", "F", 2], ["D", "E", 6], ["E", "F", 9], ["E", "G", 3], ["G", "H", 1]]
    g = build_graph(edges)
    res = dijkstra(g, "A")
    level = hops(g, "A")
    for k in sorted_keys(g):
        print(k, res[0][k], level[k], path_to(res[1], "A", k))
    mst = prim(g, "A")
    print("mst", mst[0], " ".join(mst[1]))
    deps = {"shirt": ["tie", "belt"], "tie": ["jacket"], "pants": ["shoes", "belt"],
            "belt": ["jacket"], "socks": ["shoes"], "undershorts": ["pants", "shoes"]}
    print("dress", topo_order(deps))

main()
