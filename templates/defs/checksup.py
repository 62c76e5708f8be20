"""Contract area against the sum of its parcels ("Verificare Suprafata din contract cu Suma
parcelelor")."""

from xlsdsl import Book

FILE = "CheckSup.xls"


def build():
    book = Book()
    s = book.sheet("Raport", landscape=True, repeat_rows=(3, 4))
    s.widths({"A": 5, "B": 8, "C": 2, "D": 6, "E": 11, "F": 28, "G": 28, "H": 12, "I": 12,
              "J": 12, "K": 6})
    s.title("B1", "VERIFICARE SUPRAFATA DIN CONTRACT CU SUMA PARCELELOR", size=12)
    s.head("A3:A4", "Nr.\ncrt.")
    s.head("B3:E3", "Contract")
    s.head("B4:D4", "Numar")
    s.head("E4", "Din data")
    s.head("F3:F4", "Arendator")
    s.head("G3:G4", "Arendas")
    s.head("H3:H4", "Suprafata\ncontract")
    s.head("I3:I4", "Suma\nparcelelor")
    s.head("J3:J4", "Diferenta")
    s.height(4, 20)
    # The filler writes a zero area as "-" (a contract without parcels): N() reads it as 0
    # where a plain subtraction would give #VALUE! and spoil the total.
    s.detail(5, {"A": "%NRCRT", "B": "#NRCON", "C": "/", "D": "#NRCPER", "E": "#DATACON",
                 "F": "#NUME1", "G": "#NUME2", "H": "#SUPRAFT", "I": "#SUPPARC",
                 "J": "=N(H5)-N(I5)", "K": "#DBF"}, kinds={"J": "area"})
    s.total(6, "F6:G6", {"H": "=SUM(H4:H5)", "I": "=SUM(I4:I5)", "J": "=SUM(J4:J5)"},
            kinds={"H": "area", "I": "area", "J": "area"})
    return book
