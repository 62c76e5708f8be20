"""Parcels of one contract ("Export parcele in Excel")."""

from xlsdsl import Book

FILE = "DetCon.xls"


def build():
    book = Book()
    s = book.sheet("Parcele", landscape=True, repeat_rows=(4, 5))
    s.widths({"A": 5, "B": 16, "C": 7, "D": 7, "E": 7, "F": 7, "G": 12, "H": 12, "I": 18,
              "J": 10, "K": 8, "L": 8, "M": 14, "N": 14, "O": 14, "P": 14, "Q": 14,
              "R": 14, "S": 8, "T": 6})
    s.title("B2", "CONTRACT ", size=12)
    s.title("D2", "#NUME1", size=12)
    s.head("A4:A5", "Nr.\ncrt.")
    s.head("B4:C4", "Tarla")
    s.head("B5", "Denumire")
    s.head("C5", "Nr.")
    s.head("D4:E4", "Parcela")
    s.head("D5", "Nr.")
    s.head("E5", "Detaliu")
    s.head("F4:F5", "Bloc\nfizic")
    s.head("G4:H4", "Nr. cadastral")
    s.head("G5", "Nou")
    s.head("H5", "Vechi")
    s.head("I4:I5", "Categoria de\nfolosinta")
    s.head("J4:J5", "Suprafata\n(ha)")
    s.head("K4:L4", "A.P.I.A.")
    s.head("K5", "Parcela")
    s.head("L5", "Cultura")
    s.head("M4:M5", "Act de\nproprietate")
    s.head("N4:Q4", "Vecini")
    s.head("N5", "Nord")
    s.head("O5", "Est")
    s.head("P5", "Sud")
    s.head("Q5", "Vest")
    s.head("R4:R5", "Localitatea")
    s.head("S4:S5", "Cod\nSIRUTA")
    s.height(5, 26)
    s.detail(6, {"A": "%NRCRT", "B": "#TARLADEN", "C": "#TARLANR", "D": "#PARCNR",
                 "E": "#PARCDET", "F": "#BLOCF", "G": "#NRCAD", "H": "#NRCADOLD",
                 "I": "#CATEG", "J": "#SUPRAF", "K": "#APARCNR", "L": "#ACULTNR",
                 "M": "#ACT", "N": "#VECINN", "O": "#VECINE", "P": "#VECINS", "Q": "#VECINV",
                 "R": "#LOCALIT", "S": "#SIRUTA", "T": "#DBF"})
    s.total(7, "A7:I7", {"J": "=SUM(J5:J6)"}, kinds={"J": "area"})
    return book
