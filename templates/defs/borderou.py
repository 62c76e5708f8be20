"""Contracts with their area in each tarla ("Borderou Contracte - Tarlale"). The report
copies column F once per tarla and writes the titles E2 and E3 itself."""

from xlsdsl import Book, style

FILE = "Borderou.xls"


def build():
    book = Book()
    s = book.sheet("Foaie1", landscape=True, repeat_rows=(5, 5))
    s.widths({"A": 5, "B": 30, "C": 15, "D": 14, "E": 9, "F": 9, "G": 6})
    # Left empty for the report; the format makes what it writes a title.
    s.blank("E2", style(bold=True, size=12, align="left"))
    s.blank("E3", style(bold=True, align="left"))
    s.head("A5", "Nr.\ncrt.")
    s.head("B5", "Nume si prenume arendator")
    s.head("C5", "C.N.P. / C.U.I.")
    s.head("D5", "NR.   CONTRACT")
    s.head("E5", "Durata\n(ani)")
    s.head("F5", "T1")
    s.height(5, 28)
    s.detail(6, {"A": "%NRCRT", "B": "#NUME1", "C": "#CNP1", "D": "#CONTRACT",
                 "E": "#NRANI", "F": "#T1", "G": "#DBF"})
    s.total(7, "B7", {"F": "=SUM(F5:F6)"}, kinds={"F": "area"})
    return book
