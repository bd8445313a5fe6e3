# A text adventure driven by a fixed list of commands: rooms, exits, items,
# a locked door and a dark cellar, run as a small state machine.

class Room:
    def __init__(self, name, text, dark):
        self.name = name
        self.text = text
        self.dark = dark
        self.exits = {}
        self.items = []

class Game:
    def __init__(self):
        self.rooms = {}
        self.state = "playing"
        self.moves = 0
        self.score = 0
        self.inventory = []
        self.locked = 1
        for r in [["hall", "a draughty hall", 0], ["study", "a study full of books", 0],
                  ["kitchen", "a greasy kitchen", 0], ["cellar", "a damp cellar", 1],
                  ["vault", "the treasure vault", 0]]:
            self.rooms[r[0]] = Room(r[0], r[1], r[2])
        self.link("hall", "north", "study", "south")
        self.link("hall", "east", "kitchen", "west")
        self.link("kitchen", "down", "cellar", "up")
        self.rooms["study"].items.append("key")
        self.rooms["kitchen"].items.append("lamp")
        self.rooms["cellar"].items.append("coin")
        self.here = self.rooms["hall"]

    def link(self, a, way, b, back):
        self.rooms[a].exits[way] = b
        self.rooms[b].exits[back] = a

    def can_see(self):
        return not self.here.dark or "lamp" in self.inventory

    def look(self):
        if not self.can_see():
            return "It is pitch dark."
        ways = []
        for w in self.here.exits:
            ways.append(w)
        ways.sort()
        text = "You are in " + self.here.text + ". Exits: " + ", ".join(ways) + "."
        if len(self.here.items) > 0:
            text = text + " You see: " + ", ".join(self.here.items) + "."
        return text

    def go(self, way):
        if way not in self.here.exits:
            if self.here.dark and not self.can_see():
                self.state = "dead"
                return "You stumble in the dark and fall into a pit."
            return "You cannot go " + way + "."
        self.here = self.rooms[self.here.exits[way]]
        if self.here.name == "vault":
            self.state = "won"
            self.score = self.score + 50
            return "You walk into the vault. Gold everywhere!"
        return self.look()

    def take(self, item):
        if not self.can_see():
            return "You fumble around but find nothing."
        if item not in self.here.items:
            return "There is no " + item + " here."
        self.here.items = drop(self.here.items, item)
        self.inventory.append(item)
        self.score = self.score + 10
        return "Taken: " + item + "."

    def use(self, item):
        if item not in self.inventory:
            return "You do not have a " + item + "."
        if item == "key" and self.here.name == "cellar" and self.can_see():
            if self.locked:
                self.locked = 0
                self.link("cellar", "east", "vault", "west")
                return "The iron door swings open."
            return "The door is already open."
        return "Nothing happens."

    def command(self, line):
        words = []
        for w in line.strip().split(" "):
            if w != "":
                words.append(w)
        if len(words) == 0:
            return "Say something."
        self.moves = self.moves + 1
        verb = words[0]
        arg = ""
        if len(words) > 1:
            arg = words[1]
        if verb == "look":
            return self.look()
        if verb == "go":
            return self.go(arg)
        if verb == "take":
            return self.take(arg)
        if verb == "use":
            return self.use(arg)
        if verb == "inventory":
            if len(self.inventory) == 0:
                return "You carry nothing."
            return "You carry: " + ", ".join(self.inventory) + "."
        self.moves = self.moves - 1
        return "I do not understand '" + line + "'."

def drop(items, item):
    out = []
    for i in items:
        if i != item:
            out.append(i)
    return out

def play(script):
    g = Game()
    print(g.look())
    for line in script:
        if g.state != "playing":
            break
        print("> " + line)
        print(g.command(line))
    print("[" + g.state + "] moves", g.moves, "score", g.score)

def main():
    play(["look", "go west", "go north", "take key", "take key", "go south", "go east",
          "dance", "   ", "take lamp", "inventory", "go down", "take coin", "use key",
          "use key", "use lamp", "go east", "look"])
    play(["go east", "go down", "take coin", "go north"])
    play(["inventory", "use key", "go north", "take  key", "go up"])

main()
