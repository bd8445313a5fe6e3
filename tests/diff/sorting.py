# Sorting algorithms on generated data, checked against the built-in sort.

def make_data(n, seed, limit):
    out = []
    x = seed
    for i in range(n):
        x = (x * 16807) % 2147483647
        out.append(x % limit)
    return out

def checksum(items):
    h = 7
    for v in items:
        h = (h * 31 + v) % 1000003
    return h

def show(items):
    return " ".join([str(v) for v in items])

def insertion_sort(items):
    a = items[:]
    for i in range(1, len(a)):
        v = a[i]
        j = i - 1
        while j >= 0 and a[j] > v:
            a[j + 1] = a[j]
            j = j - 1
        a[j + 1] = v
    return a

def merge(left, right):
    out = []
    i = 0
    j = 0
    while i < len(left) and j < len(right):
        if right[j] < left[i]:
            out.append(right[j])
            j = j + 1
        else:
            out.append(left[i])
            i = i + 1
    out.extend(left[i:])
    out.extend(right[j:])
    return out

def merge_sort(items):
    if len(items) < 2:
        return items[:]
    mid = len(items) >> 1
    return merge(merge_sort(items[:mid]), merge_sort(items[mid:]))

def quicksort(a, lo, hi):
    while lo < hi:
        pivot = a[(lo + hi) >> 1]
        i = lo
        j = hi
        while i <= j:
            while a[i] < pivot:
                i = i + 1
            while a[j] > pivot:
                j = j - 1
            if i <= j:
                a[i], a[j] = a[j], a[i]
                i = i + 1
                j = j - 1
        # recurse into the smaller part, loop on the larger one
        if j - lo < hi - i:
            quicksort(a, lo, j)
            lo = i
        else:
            quicksort(a, i, hi)
            hi = j

def sift_down(a, start, end):
    root = start
    while 2 * root + 1 <= end:
        child = 2 * root + 1
        if child + 1 <= end and a[child] < a[child + 1]:
            child = child + 1
        if a[root] < a[child]:
            a[root], a[child] = a[child], a[root]
            root = child
        else:
            return

def heap_sort(items):
    a = items[:]
    n = len(a)
    start = (n - 2) >> 1
    while start >= 0:
        sift_down(a, start, n - 1)
        start = start - 1
    end = n - 1
    while end > 0:
        a[0], a[end] = a[end], a[0]
        end = end - 1
        sift_down(a, 0, end)
    return a

def counting_sort(items, limit):
    counts = []
    for v in range(limit):
        counts.append(0)
    for v in items:
        counts[v] = counts[v] + 1
    out = []
    for v in range(limit):
        for k in range(counts[v]):
            out.append(v)
    return out

def inversions(items):
    count = 0
    for i in range(len(items)):
        for j in range(i + 1, len(items)):
            if items[j] < items[i]:
                count = count + 1
    return count

def main():
    for n in [0, 1, 2, 7, 50, 300]:
        data = make_data(n, 1000 + n, 97)
        expected = data[:]
        expected.sort()
        q = data[:]
        quicksort(q, 0, len(q) - 1)
        results = [insertion_sort(data), merge_sort(data), q, heap_sort(data), counting_sort(data, 97)]
        same = 1
        for r in results:
            if r != expected:
                same = 0
        print("n", n, "same", same, "sum", checksum(expected), "inversions", inversions(data))
        print("  head", show(expected[:8]))
    words = []
    x = 42
    for i in range(40):
        w = ""
        for k in range(1 + i % 5):
            x = (x * 16807) % 2147483647
            w = w + chr(97 + x % 6)
        words.append(w)
    by_merge = merge_sort(words)
    words.sort()
    print("words equal", int(by_merge == words))
    print(" ".join(by_merge[:12]))
    print(" ".join(by_merge[28:]))
    desc = heap_sort(make_data(20, 7, 1000))
    print("desc", show([desc[len(desc) - 1 - i] for i in range(len(desc))]))

main()
