"""Parcel model 1 of the filtered reports: the parcel register by registration number."""

from xlsdsl import Book

FILE = "Filtrare1.xls"


def build():
    book = Book()
    s = book.sheet("Model1", landscape=True, repeat_rows=(5, 6))
    s.widths({"A": 5, "B": 9, "C": 11, "D": 8, "E": 18, "F": 8, "G": 8, "H": 22, "I": 11,
              "J": 9, "K": 16, "L": 18, "M": 6})
    s.bold("A1", "#PRIMARIE")
    s.title("C3", "SITUATIA PARCELELOR ARENDATE")
    s.head("A5:A6", "Nr.\ncrt.")
    s.head("B5:C5", "Contract inregistrat")
    s.head("B6", "Numar")
    s.head("C6", "Data")
    s.head("D5:E5", "Tarla")
    s.head("D6", "Nr.")
    s.head("E6", "Denumire")
    s.head("F5:G5", "Parcela")
    s.head("F6", "Nr.")
    s.head("G6", "Detaliu")
    s.head("H5:H6", "Categoria de\nfolosinta")
    s.head("I5:I6", "Suprafata\n(ha)")
    s.head("J5:J6", "Bloc\nfizic")
    s.head("K5:K6", "Mentiuni")
    s.head("L5:L6", "Cultura")
    s.height(5, 14)
    s.height(6, 26)
    s.detail(7, {"A": "%NRCRT", "B": "#NRINREG", "C": "#DATAINREG", "D": "#TARLANR",
                 "E": "#TARLADEN", "F": "#PARCNR", "G": "#PARCDET", "H": "#CATEG",
                 "I": "#SUPRAF", "J": "#BLOCF", "L": "#CULTURA", "M": "#DBF"})
    s.boxes(7, "K", "K")
    s.total(8, "A8:H8", {"I": "=SUM(I6:I7)"}, kinds={"I": "area"})
    return book
