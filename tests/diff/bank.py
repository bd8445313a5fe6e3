# A bank simulation with an account hierarchy; amounts are integer cents.

def idiv(a, b):
    return int((a - a % b) / b)

def money(cents):
    sign = ""
    if cents < 0:
        sign = "-"
        cents = 0 - cents
    frac = str(cents % 100)
    if len(frac) < 2:
        frac = "0" + frac
    return sign + str(idiv(cents, 100)) + "." + frac

class Account:
    opened = 0

    def __init__(self, owner, balance):
        Account.opened = Account.opened + 1
        self.number = 1000 + Account.opened
        self.owner = owner
        self.balance = balance
        self.log = []

    def kind(self):
        return "basic"
    def limit(self):
        return 0
    def deposit(self, amount):
        if amount <= 0:
            return self.note("deposit refused", amount)
        self.balance = self.balance + amount
        return self.note("deposit", amount)

    def withdraw(self, amount):
        if amount <= 0 or self.balance - amount < 0 - self.limit():
            return self.note("withdraw refused", amount)
        self.balance = self.balance - amount
        return self.note("withdraw", amount)

    def note(self, what, amount):
        self.log.append(what + " " + money(amount))
        return what.split(" ")[len(what.split(" ")) - 1] != "refused"

    def month_end(self):
        return 0

    def line(self):
        return str(self.number) + " " + self.owner + " " + self.kind() + " " + money(self.balance)

class Savings(Account):
    def __init__(self, owner, balance, rate_bp):
        Account.__init__(self, owner, balance)
        self.rate_bp = rate_bp
        self.withdrawals = 0

    def kind(self):
        return "savings"
    def withdraw(self, amount):
        if self.withdrawals >= 2:
            return self.note("withdraw refused", amount)
        ok = Account.withdraw(self, amount)
        if ok:
            self.withdrawals = self.withdrawals + 1
        return ok

    def month_end(self):
        interest = idiv(self.balance * self.rate_bp, 120000)
        self.withdrawals = 0
        if interest > 0:
            self.deposit(interest)
        return interest

class Checking(Account):
    def __init__(self, owner, balance, overdraft):
        Account.__init__(self, owner, balance)
        self.overdraft = overdraft

    def kind(self):
        return "checking"
    def limit(self):
        return self.overdraft
    def month_end(self):
        if self.balance < 0:
            fee = 1500 + idiv(0 - self.balance, 100)
            self.balance = self.balance - fee
            self.note("fee", fee)
            return 0 - fee
        return 0

class Bank:
    def __init__(self, name):
        self.name = name
        self.accounts = {}

    def open(self, account):
        self.accounts[account.number] = account
        return account.number

    def transfer(self, src, dst, amount):
        if src not in self.accounts or dst not in self.accounts:
            return 0
        if self.accounts[src].withdraw(amount):
            self.accounts[dst].deposit(amount)
            return 1
        return 0

    def numbers(self):
        ns = []
        for n in self.accounts:
            ns.append(n)
        ns.sort()
        return ns

    def month_end(self):
        net = 0
        for n in self.numbers():
            net = net + self.accounts[n].month_end()
        return net

    def report(self, title):
        print("==", self.name, title)
        total = 0
        for n in self.numbers():
            print("  " + self.accounts[n].line())
            total = total + self.accounts[n].balance
        print("  total", money(total))

def main():
    bank = Bank("First Velkor")
    a = bank.open(Account("ann", 5000))
    b = bank.open(Savings("bob", 250000, 450))
    c = bank.open(Checking("cid", 1000, 20000))
    d = bank.open(Savings("dee", 99, 300))
    bank.report("opening")
    moves = [[a, b, 1250], [b, c, 30000], [c, a, 45000], [c, a, 1], [b, a, 10], [b, a, 10],
             [d, a, 100], [a, 9999, 5], [a, c, 0], [a, c, 3755]]
    for m in moves:
        print("transfer", m[0], "->", m[1], money(m[2]), bank.transfer(m[0], m[1], m[2]))
    bank.report("after transfers")
    for month in range(1, 4):
        print("month", month, "net", money(bank.month_end()))
    bank.report("after three months")
    for n in bank.numbers():
        acct = bank.accounts[n]
        print(n, len(acct.log), "; ".join(acct.log[len(acct.log) - 3:]))
    print("opened", Account.opened, Savings.opened, money(0 - 5), money(7))

main()
