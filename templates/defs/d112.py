"""Lessors' income tax and contribution for the monthly declaration 112. Row 1 holds the
column names the declaration's import reads, so the sheet stays flat: no titles; the totals
row follows the lines. The second sheet lists what the accountant looks at before filing."""

from xlsdsl import Book, style

FILE = "D112.xls"


def build():
    book = Book()
    s = book.sheet("Sheet1", landscape=False)
    s.widths({"A": 20, "B": 24, "C": 15, "D": 14, "E": 11, "F": 11, "G": 11, "H": 11,
              "I": 11, "J": 6})
    names = ["numefam", "prenume", "cnp", "casa_asig", "plata_net", "plata_brut",
             "baza_calcul", "cass", "impozit"]
    for i, name in enumerate(names):
        s.put("%s1" % "ABCDEFGHI"[i], name, style(bold=True))
    markers = ["#NUME", "#PRENUME", "#CNP", "#JUD", "#NET", "#BRUT", "#BAZA", "#CASS",
               "#IMPOZIT", "#DBF"]
    for i, marker in enumerate(markers):
        kind = "int" if i >= 4 and marker != "#DBF" else "text"
        s.put("%s2" % "ABCDEFGHIJ"[i], marker, style(kind=kind))
    s.put("A3", "TOTAL", style(bold=True))
    for letters in "EFGHI":
        s.put("%s3" % letters, "=SUM(%s1:%s2)" % (letters, letters), style(kind="int", bold=True))

    v = book.sheet("De verificat", landscape=False)
    v.widths({"A": 30, "B": 15, "C": 70, "D": 6})
    for cell, text in (("A1", "Arendator"), ("B1", "CNP"), ("C1", "De verificat")):
        v.put(cell, text, style(bold=True))
    for letters, marker in (("A", "#NUME"), ("B", "#CNP"), ("C", "#MOTIV"), ("D", "#DBF")):
        v.put("%s2" % letters, marker, style(kind="text"))
    return book
