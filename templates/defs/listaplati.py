"""Payments of a period in date order ("Lista platilor"), by cash, by transfer and in
produce."""

from xlsdsl import Book

FILE = "ListaPlati.xls"


def sheet(book, name, title, widths):
    s = book.sheet(name, landscape=True, repeat_rows=(5, 6))
    base = {"A": 5, "B": 28, "C": 18, "D": 8, "E": 2, "F": 6, "G": 11}
    base.update(widths)
    s.widths(base)
    s.title("A2", title, size=12)
    s.bold("A3", "#Azi")
    s.head("A5:A6", "Nr.\ncrt.")
    s.head("B5:B6", "Arendator")
    s.head("C5:C6", "Teren situat in\nlocalitatea")
    s.head("D5:G5", "Contract")
    s.head("D6:F6", "Numar")
    s.head("G6", "Data")
    s.height(6, 26)
    return s


CONTRACT = {"A": "%NRCRT", "B": "#NUME1", "C": "#LOC1", "D": "#NRCON", "E": "/",
            "F": "#NRCPER", "G": "#DATACON"}


def build():
    book = Book()
    for name, how, document in (("Numerar", "cu numerar", "Dispozitie de plata"),
                                ("Virament", "prin virament", "Ordin de plata")):
        s = sheet(book, name, "Lista platilor efectuate " + how,
                  {"H": 10, "I": 12, "J": 12, "K": 6})
        s.head("H5:I5", document)
        s.head("H6", "Numar")
        s.head("I6", "Data")
        s.head("J5:J6", "Suma\nplatita")
        s.detail(7, dict(CONTRACT, H="#NRP", I="#DATAP", J="#PLATA", K="#DBF"))
        s.total(8, "H8", {"I": "=SUM(J6:J7)"})

    s = sheet(book, "Produse", "Lista platilor efectuate in produse",
              {"H": 16, "I": 7, "J": 10, "K": 10, "L": 12, "M": 12, "N": 6})
    s.head("H5:H6", "Produs")
    s.head("I5:I6", "U.M.")
    s.head("J5:J6", "Cantitate")
    s.head("K5:L5", "Document")
    s.head("K6", "Numar")
    s.head("L6", "Data")
    s.head("M5:M6", "Suma\nplatita")
    s.detail(7, dict(CONTRACT, H="#PRODUS", I="#UM", J="#BUC", K="#NRP", L="#DATAP",
                     M="#PLATA", N="#DBF"))
    s.total(8, "K8", {"L": "=SUM(M6:M7)"})
    return book
