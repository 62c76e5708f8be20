"""Total area and value per lessor ("Centralizator pe Arendatori")."""

from xlsdsl import Book

FILE = "CenArend.xls"


def build():
    book = Book()
    s = book.sheet("CenArendatori", landscape=False, repeat_rows=(4, 5))
    s.widths({"A": 6, "B": 36, "C": 16, "D": 14, "E": 14, "F": 10, "G": 6})
    s.title("B1", "TABEL CENTRALIZATOR")
    s.bold("B2", "pe arendatori (contracte in vigoare)")
    s.head("A4:A5", "Nr.\ncrt.")
    s.head("B4:B5", "Numele si prenumele arendatorului")
    s.head("C4:C5", "C.N.P./C.U.I.")
    s.head("D4:D5", "Suprafata\n(ha)")
    s.head("E4:E5", "Valoare\ncontracte")
    s.head("F4:F5", "U.M.\nplata")
    s.height(5, 20)
    # One row per lessor and payment unit; the report gives the values' total per unit.
    s.detail(6, {"A": "%NRCRT", "B": "#NUME1", "C": "#CNP1", "D": "#SUPRAFT", "E": "#VALOARE",
                 "F": "#TIPPLATA", "G": "#DBF"})
    s.total(7, "C7", {"D": "=SUM(D5:D6)", "E": "=SUM(E5:E6)"}, kinds={"D": "area"})
    return book
