good = 1
raise "bad module"
later = 2
