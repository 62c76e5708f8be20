"""Contracts in force during a period, for the audit authority ("Raport Curtea de Conturi")."""

from xlsdsl import Book

FILE = "Lista.xls"


def build():
    book = Book()
    s = book.sheet("Curte Conturi", landscape=False, repeat_rows=(6, 7))
    s.widths({"A": 5, "B": 28, "C": 14, "D": 8, "E": 2, "F": 6, "G": 11, "H": 11, "I": 11,
              "J": 9, "K": 6})
    s.bold("A1", "PRIMARIA")
    s.bold("C1", "#PRIMARIE")
    s.title("D3", "SITUATIA CONTRACTELOR DE ARENDA IN VIGOARE", size=12)
    s.bold("D4", "#PERIOADA")
    s.head("A6:A7", "Nr.\ncrt.")
    s.head("B6:B7", "Numele si prenumele\narendatorului")
    s.head("C6:C7", "C.N.P./C.U.I.")
    s.head("D6:G6", "Contract")
    s.head("D7:F7", "Numar")
    s.head("G7", "Data")
    s.head("H6:H7", "Suprafata\n(ha)")
    s.head("I6:J6", "Arenda")
    s.head("I7", "Valoare")
    s.head("J7", "U.M.")
    s.height(7, 26)
    s.detail(8, {"A": "%NRCRT", "B": "#NUME1", "C": "#CNP1", "D": "#NRCON", "E": "/",
                 "F": "#NRCPER", "G": "#DATACON", "H": "#SUPRAFT", "I": "#VALOARE",
                 "J": "#TIPPLATA", "K": "#DBF"})
    s.total(9, "G9", {"H": "=SUM(H7:H8)"}, kinds={"H": "area"})
    return book
