"""Parcels of the contracts in force in the layout of the farm-subsidy agency's annex
("A.P.I.A. - Tabel Centralizator")."""

from xlsdsl import Book

FILE = "APIA.xls"


def build():
    book = Book()
    s = book.sheet("APIA", landscape=True, repeat_rows=(5, 6))
    s.widths({"A": 5, "B": 9, "C": 8, "D": 2, "E": 6, "F": 11, "G": 28, "H": 11, "I": 11,
              "J": 9, "K": 9, "L": 8, "M": 11, "N": 6})
    s.bold("A1", "VIZA PRIMARIEI")
    s.bold("L1", "Anexa nr. 1", align="right")
    s.title("C3", "TABEL CENTRALIZATOR AL CONTRACTELOR DE ARENDARE", size=12)
    s.bold("C4", "cuprinzand parcelele arendate, pentru cererea unica de plata pe suprafata")
    s.head("A5", "Nr.\ncrt.")
    s.head("B5:F5", "Contract de arendare\n(tip, nr. si data inregistrarii)")
    s.head("G5", "Numele si prenumele\narendatorului")
    s.head("H5", "Valabil\npana la")
    s.head("I5", "Suprafata\ntotala\ncontract (ha)")
    s.head("J5", "Nr.\nbloc\nfizic")
    s.head("K5:L5", "Nr. parcela /\nNr. cultura\nA.P.I.A.")
    s.head("M5", "Suprafata\nparcela\n(ha)")
    s.height(5, 54)
    for area, n in (("A6", 0), ("B6:F6", 1), ("G6", 2), ("H6", 3), ("I6", 4), ("J6", 5),
                    ("K6:L6", 6), ("M6", 7)):
        s.head(area, n)
    s.detail(7, {"A": "%NRCRT", "B": "#TIPCON", "C": "#NRINREG", "D": "/", "E": "#NRIPER",
                 "F": "#DATAINREG", "G": "#NUME1", "H": "#EXPIRA", "I": "#SUPRAFT",
                 "J": "#BLOCF", "K": "#APARCNR", "L": "#ACULTNR", "M": "#SUPRAF",
                 "N": "#DBF"})
    # M6 holds the column number 7 and lies inside the summed range, hence the "-7".
    s.total(8, "H8:L8", {"M": "=SUM(M6:M7)-7"}, kinds={"M": "area"})
    s.text("A10", "Verificat de primarie: datele din tabel corespund contractelor de arendare"
                  " inregistrate in registrul special al primariei.")
    s.text("A11", "Arendasul raspunde de corectitudinea identificarii parcelelor (bloc fizic,"
                  " parcela si cultura A.P.I.A.).")
    s.bold("B13", "Arendas,")
    s.bold("G13", "Primar,")
    s.bold("K13", "Secretar,")
    s.text("B14", "(nume, semnatura si stampila)", italic=True)
    s.text("G14", "(semnatura si stampila)", italic=True)
    s.text("K14", "(semnatura)", italic=True)
    s.text("A15", "Data: ....................")
    return book
