"""Problems found in a file being imported ("Import date")."""

from xlsdsl import Book

FILE = "ImportProb.xls"


def build():
    book = Book()
    s = book.sheet("Probleme", landscape=True, repeat_rows=(1, 1))
    s.widths({"A": 10, "B": 16, "C": 8, "D": 22, "E": 28, "F": 70})
    s.head("A1", "Tip")
    s.head("B1", "Foaia")
    s.head("C1", "Randul")
    s.head("D1", "Coloana")
    s.head("E1", "Valoarea")
    s.head("F1", "Problema")
    return book
