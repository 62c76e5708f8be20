"""Parcel model 2 of the filtered reports: the lease chapter of the agricultural register."""

from xlsdsl import Book

FILE = "Filtrare2.xls"


def build():
    book = Book()
    s = book.sheet("Model2", landscape=False, repeat_rows=(3, 4))
    s.widths({"A": 5, "B": 28, "C": 10, "D": 11, "E": 9, "F": 11, "G": 22, "H": 9, "I": 6})
    s.title("A1", "CAPITOLUL XVa: Inregistrari privind contractele de arendare", size=12)
    s.head("A3:A4", "Nr.\ncrt.")
    s.head("B3:B4", "Numele si prenumele\narendatorului")
    s.head("C3:D3", "Contractul de arendare")
    s.head("C4", "Nr. inreg.")
    s.head("D4", "Data")
    s.head("E3:E4", "Durata\n(ani)")
    s.head("F3:F4", "Suprafata\n(ha)")
    s.head("G3:G4", "Categoria de\nfolosinta")
    s.head("H3:H4", "Bloc\nfizic")
    s.height(3, 14)
    s.height(4, 26)
    s.detail(5, {"A": "%NRCRT", "B": "#NUME1", "C": "#NRINREG", "D": "#DATACON",
                 "E": "#DURATA", "F": "#SUPRAF", "G": "#CATEG", "H": "#BLOCF", "I": "#DBF"})
    return book
