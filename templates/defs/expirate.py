"""Contract list ("Export in Excel") and the three contract models of the filtered reports
(Expirate.xls, Expirate1.xls and Expirate2.xls are all written from this one)."""

from xlsdsl import Book

FILE = "Expirate.xls"


def build():
    book = Book()
    s = book.sheet("Raport", landscape=True, paper="A3", repeat_rows=(5, 6))
    s.widths({"A": 5, "B": 8, "C": 2, "D": 6, "E": 11, "F": 8, "G": 2, "H": 6, "I": 11,
              "J": 11, "K": 26, "L": 14, "M": 26, "N": 16, "O": 12, "P": 18, "Q": 24,
              "R": 14, "S": 22, "T": 14, "U": 12, "V": 11, "W": 12, "X": 9, "Y": 22,
              "Z": 22, "AA": 6})
    s.bold("A1", "#PRIMARIE")
    s.title("L3", "CONTRACTE DE #TIPCON")
    s.head("A5:A6", "Nr.\ncrt.")
    s.head("B5:E5", "Contract")
    s.head("B6:D6", "Numar")
    s.head("E6", "Data")
    s.head("F5:I5", "Inregistrare")
    s.head("F6:H6", "Numar")
    s.head("I6", "Data")
    s.head("J5:J6", "Valabil\npana la")
    s.head("K5:P5", "Arendator")
    s.head("K6", "Nume si prenume")
    s.head("L6", "C.N.P./C.U.I.")
    s.head("M6", "Adresa")
    s.head("N6", "Localitatea")
    s.head("O6", "Telefon")
    s.head("P6", "Email")
    s.head("Q5:U5", "Arendas")
    s.head("Q6", "Denumire")
    s.head("R6", "C.N.P./C.U.I.")
    s.head("S6", "Adresa")
    s.head("T6", "Localitatea")
    s.head("U6", "Judetul")
    s.head("V5:V6", "Suprafata\n(ha)")
    s.head("W5:W6", "Valoare")
    s.head("X5:X6", "U.M.\nplata")
    s.head("Y5:Y6", "Observatii")
    s.head("Z5:Z6", "Notificari")
    s.height(6, 26)
    s.detail(7, {"A": "%NRCRT", "B": "#NRCON", "C": "/", "D": "#NRCPER", "E": "#DATACON",
                 "F": "#NRINREG", "G": "/", "H": "#NRIPER", "I": "#DATAINREG",
                 "J": "#EXPIRA", "K": "#NUME1", "L": "#CNP1", "M": "#ADRESA1", "N": "#LOC1",
                 "O": "#TELEFON", "P": "#EMAIL", "Q": "#NUME2", "R": "#CNP2",
                 "S": "#Adresa2", "T": "#Loc2", "U": "#Jud2", "V": "#SUPRAFT",
                 "W": "#VALOARE", "X": "#TIPPLATA", "Y": "#OBS", "Z": "#Notificari",
                 "AA": "#DBF"})
    s.total(8, "Q8:U8", {"V": "=SUM(V6:V7)", "W": "=SUM(W6:W7)"}, kinds={"V": "area"})
    return book
