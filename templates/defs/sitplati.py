"""Payment situation of one contract ("Listeaza Situatie")."""

from xlsdsl import Book

FILE = "SitPlati.xls"


def build():
    book = Book()
    s = book.sheet("Raport", landscape=True, repeat_rows=(6, 7))
    s.widths({"A": 5, "B": 22, "C": 9, "D": 11, "E": 8, "F": 10, "G": 16, "H": 7, "I": 9,
              "J": 9, "K": 11, "L": 11, "M": 11, "N": 6})
    s.bold("A1", "#UNITATEA")
    s.title("E2", "SITUATIE PLATI")
    s.text("I2", "la data de")
    s.bold("L2", "#DataAzi")
    s.text("B3", "Arendator  ", align="right")
    s.bold("C3", "#ARENDATOR")
    s.text("B4", "Contract nr.  ", align="right")
    s.bold("C4", "#NRCON")
    s.text("D4", "din data de ", align="right")
    s.bold("E4", "#DATACON")
    s.head("A6:A7", "Nr.\ncrt.")
    s.head("B6:D6", "Document justificativ")
    s.head("B7", "Denumire")
    s.head("C7", "Numar")
    s.head("D7", "Data")
    s.head("E6:E7", "Anul\naferent")
    s.head("F6:F7", "Suprafata\n -ha-")
    s.head("G6:H6", "Mod de plata")
    s.head("G7", "Denumire produs")
    s.head("H7", "U.M.")
    s.head("I6:I7", "Canti\n-tatea")
    s.head("J6:J7", "Pret\nunitar")
    s.head("K6:K7", "Valoare\nBRUT")
    s.head("L6:M6", "Valoare - NET")
    s.head("L7", "De plata")
    s.head("M7", "Platit")
    s.height(7, 26)
    # N() because the filler writes a zero as "-".
    s.detail(8, {"A": "%NRCRT", "B": "#DOCJUS", "C": "#NRP", "D": "#DATAP", "E": "#ANAFERENT",
                 "F": "#SUPRAFT", "G": "#PRODUS", "H": "#UM", "I": "#BUC", "J": "#PRETU",
                 "K": "=N(J8)*N(I8)", "L": "#DEPLATA", "M": "#PLATA", "N": "#DBF"})
    s.total(9, "A9:J9", {"K": "=SUM(K7:K8)", "L": "=SUM(L7:L8)", "M": "=SUM(M7:M8)"})
    s.total(10, "A10:L10", {"M": "=L9-M9"}, label="REST DE PLATA")
    return book
