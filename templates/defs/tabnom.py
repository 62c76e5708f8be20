"""Nominal table of the contracts shown in the register ("Tabel Nominal")."""

from xlsdsl import Book

FILE = "TabNom.xls"


def build():
    book = Book()
    s = book.sheet("TabelNominal", landscape=False, repeat_rows=(6, 8))
    s.widths({"A": 5, "B": 30, "C": 17, "D": 17, "E": 11, "F": 11, "G": 30, "H": 6})
    s.title("D3", "TABEL NOMINAL")
    s.bold("D4", "Privind contractele de arenda incheiate", align="center")
    s.head("A6:A8", ["Nr.", "crt."])
    s.head("B6:B8", ["Nume si prenume", "proprietar"])
    s.head("C6:C8", ["Nr. si data", "incheierii", "Contractului"])
    s.head("D6:D8", ["Nr. si data", "inregistrarii", "Contractului"])
    s.head("E6:E8", ["Suprafata", "(ha)"])
    s.head("F6:F8", ["Durata", "Contractului", "(ani)"])
    s.head("G6:G8", ["Categoria", "de", "folosinta"])
    s.detail(9, {"A": "%NRCRT", "B": "#NUME1", "C": "#NDCON", "D": "#NDINR", "E": "#SUP",
                 "F": "#DURATA", "G": "#CATEG", "H": "#DBF"})
    s.total(10, "A10:D10", {"E": "=SUM(E8:E9)"}, kinds={"E": "area"})
    return book
