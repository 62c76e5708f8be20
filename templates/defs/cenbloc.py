"""Contracts with their area in each physical block ("Borderou Contracte - Blocuri
fizice"). The report writes every cell itself: it copies row 8 once per contract and column
N once per block beyond the second, and writes the block numbers into row 7."""

from xlsdsl import Book, style, BOX

FILE = "CenBloc.xls"


def build():
    book = Book()
    s = book.sheet("Raport", landscape=True, repeat_rows=(6, 7))
    s.widths({"A": 5, "B": 28, "C": 14, "D": 8, "E": 2, "F": 6, "G": 11, "H": 8, "I": 2,
              "J": 6, "K": 11, "L": 11, "M": 10, "N": 10})
    s.bold("A1", "[ARENDAS]")
    s.title("A2", "BORDEROUL CONTRACTELOR DE ARENDA PE BLOCURI FIZICE", size=12)
    s.text("B3", "Localitatea :  ", align="right")
    s.bold("C3", "[Localit]")
    s.text("B4", "Arendas :  ", align="right")
    s.bold("C4", "[NUME2]")
    s.head("A6:A7", "Nr.\ncrt.")
    s.head("B6:B7", "Nume si prenume arendator")
    s.head("C6:C7", "CNP/CUI")
    s.head("D6:G6", "Contract")
    s.head("D7:F7", "Numar")
    s.head("G7", "Data")
    s.head("H6:K6", "Inregistrare")
    s.head("H7:J7", "Numar")
    s.head("K7", "Data")
    s.head("L6:L7", "Suprafata\narendata-ha")
    s.head("M6:N6", "Blocuri fizice")
    s.head("M7", "")
    s.head("N7", "")
    s.height(7, 26)
    kinds = {"A": "nr", "B": "text", "C": "text", "D": "int", "E": "center", "F": "center",
             "G": "date", "H": "int", "I": "center", "J": "center", "K": "date", "L": "area",
             "M": "area", "N": "area"}
    for col, kind in kinds.items():
        s.put("%s8" % col, "/" if col in "EI" else None, style(kind=kind, border=BOX))
    s.total(9, "K9", {"L": "=SUM(L7:L8)", "M": "=SUM(M7:M8)", "N": "=SUM(N7:N8)"},
            kinds={"L": "area", "M": "area", "N": "area"})
    return book
