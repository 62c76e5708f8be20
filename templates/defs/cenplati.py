"""Yearly summary of the payments per contract ("Centralizator Plati efectuate"): all
payments, then by cash, by transfer and in produce."""

from xlsdsl import Book

FILE = "CenPlati.xls"


def contract_titles(s):
    s.head("A5:A6", "Nr.\ncrt.")
    s.head("B5:B6", "Arendator")
    s.head("C5:F5", "Contract")
    s.head("C6:E6", "Numar")
    s.head("F6", "Data")


def sheet(book, name, title, widths):
    s = book.sheet(name, landscape=False, repeat_rows=(5, 6))
    base = {"A": 5, "B": 30, "C": 8, "D": 2, "E": 6, "F": 11}
    base.update(widths)
    s.widths(base)
    s.title("A2", title, size=12)
    s.bold("A3", "#Azi")
    contract_titles(s)
    s.height(6, 26)
    return s


CONTRACT = {"A": "%NRCRT", "B": "#NUME1", "C": "#NRCON", "D": "/", "E": "#NRCPER",
            "F": "#DATACON"}


def build():
    book = Book()
    s = sheet(book, "Situatie_Plati", "Situatia centralizatoare a platilor efectuate",
              {"G": 12, "H": 12, "I": 12, "J": 12, "K": 6})
    s.head("G5:G6", "Brut")
    s.head("H5:H6", "Net")
    s.head("I5:I6", "Suma\nplatita")
    s.head("J5:J6", "Rest de\nplata")
    # Net grossed up with the fixed share left after tax and contribution.
    s.detail(7, dict(CONTRACT, G="=H7/0.83875", H="#DEPLATA", I="#PLATA", J="=H7-I7",
                     K="#DBF"))
    s.total(8, "B8:F8", {c: "=SUM(%s6:%s7)" % (c, c) for c in "GHIJ"})

    for name, how in (("Numerar", "cu numerar"), ("Virament", "prin virament")):
        s = sheet(book, name, "Situatia centralizatoare a platilor efectuate " + how,
                  {"G": 14, "H": 6})
        s.head("G5:G6", "Suma\nplatita")
        s.detail(7, dict(CONTRACT, G="#PLATA", H="#DBF"))
        s.total(8, "B8:F8", {"G": "=SUM(G6:G7)"})

    s = sheet(book, "Produse", "Situatia centralizatoare a platilor efectuate in produse",
              {"G": 18, "H": 7, "I": 11, "J": 12, "K": 6})
    s.head("G5:G6", "Produs")
    s.head("H5:H6", "U.M.")
    s.head("I5:I6", "Cantitate")
    s.head("J5:J6", "Suma\nplatita")
    s.detail(7, dict(CONTRACT, G="#PRODUS", H="#UM", I="#BUC", J="#PLATA", K="#DBF"))
    s.total(8, "B8:I8", {"J": "=SUM(J6:J7)"})
    return book
