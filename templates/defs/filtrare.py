"""Parcel model 3 of the filtered reports: each parcel with its contract in full."""

from xlsdsl import Book

FILE = "Filtrare.xls"


def build():
    book = Book()
    s = book.sheet("Model3", landscape=True, paper="A3", repeat_rows=(5, 7))
    s.widths({"A": 5, "B": 8, "C": 11, "D": 8, "E": 11, "F": 24, "G": 14, "H": 22, "I": 14,
              "J": 12, "K": 12, "L": 22, "M": 14, "N": 20, "O": 13, "P": 12, "Q": 10,
              "R": 11, "S": 9, "T": 14, "U": 7, "V": 7, "W": 6, "X": 7, "Y": 12, "Z": 12,
              "AA": 7, "AB": 7, "AC": 10, "AD": 10, "AE": 16, "AF": 12, "AG": 14, "AH": 14,
              "AI": 14, "AJ": 14, "AK": 14, "AL": 14, "AM": 18, "AN": 18, "AO": 6})
    s.bold("A1", "#PRIMARIE")
    s.title("F3", "LISTA PARCELELOR DIN CONTRACTELE DE ARENDA")
    s.head("A5:A7", "Nr.\ncrt.")
    s.head("B5:S5", "CONTRACT")
    s.head("B6:C6", "Contract")
    s.head("B7", "Numar")
    s.head("C7", "Data")
    s.head("D6:D7", "Nr.\ninreg.")
    s.head("E6:E7", "Valabil\npana la")
    s.head("F6:K6", "Arendator")
    s.head("F7", "Nume si prenume")
    s.head("G7", "C.N.P./C.U.I.")
    s.head("H7", "Adresa")
    s.head("I7", "Localitatea")
    s.head("J7", "Judetul")
    s.head("K7", "Telefon")
    s.head("L6:P6", "Arendas")
    s.head("L7", "Denumire")
    s.head("M7", "C.N.P./C.U.I.")
    s.head("N7", "Adresa")
    s.head("O7", "Localitatea")
    s.head("P7", "Judetul")
    s.head("Q6:Q7", "Suprafata\ntotala (ha)")
    s.head("R6:R7", "Valoare")
    s.head("S6:S7", "U.M.\nplata")
    s.head("T5:AN5", "PARCELA")
    s.head("T6:U6", "Tarla")
    s.head("T7", "Denumire")
    s.head("U7", "Nr.")
    s.head("V6:W6", "Parcela")
    s.head("V7", "Nr.")
    s.head("W7", "Detaliu")
    s.head("X6:X7", "Bloc\nfizic")
    s.head("Y6:Z6", "Nr. cadastral")
    s.head("Y7", "Nou")
    s.head("Z7", "Vechi")
    s.head("AA6:AB6", "A.P.I.A.")
    s.head("AA7", "Parcela")
    s.head("AB7", "Cultura")
    s.head("AC6:AC7", "Suprafata\n(ha)")
    s.head("AD6:AD7", "Suprafata\nutila (ha)")
    s.head("AE6:AE7", "Categoria de\nfolosinta")
    s.head("AF6:AF7", "Cultura")
    s.head("AG6:AG7", "Localitatea")
    s.head("AH6:AH7", "Act de\nproprietate")
    s.head("AI6:AL6", "Vecini")
    s.head("AI7", "Nord")
    s.head("AJ7", "Est")
    s.head("AK7", "Sud")
    s.head("AL7", "Vest")
    s.head("AM6:AM7", "Observatii")
    s.head("AN6:AN7", "Notificari")
    s.height(6, 26)
    s.detail(8, {"A": "%NRCRT", "B": "#NRCON", "C": "#DATACON", "D": "#NRINREG",
                 "E": "#EXPIRA", "F": "#NUME1", "G": "#CNP1", "H": "#ADRESA1", "I": "#LOC1",
                 "J": "#JUD1", "K": "#TELEFON", "L": "#NUME2", "M": "#CNP2", "N": "#ADRESA2",
                 "O": "#LOC2", "P": "#JUD2", "Q": "#SUPRAFT", "R": "#VALOARE",
                 "S": "#TIPPLATA", "T": "#TARLADEN", "U": "#TARLANR", "V": "#PARCNR",
                 "W": "#PARCDET", "X": "#BLOCF", "Y": "#NRCAD", "Z": "#NRCADOLD",
                 "AA": "#APARCNR", "AB": "#ACULTNR", "AC": "#SUPRAF", "AD": "#SUPU",
                 "AE": "#CATEG", "AF": "#CULTURA", "AG": "#LOCALIT", "AH": "#ACT",
                 "AI": "#VECINN", "AJ": "#VECINE", "AK": "#VECINS", "AL": "#VECINV",
                 "AM": "#OBS", "AN": "#Notificari", "AO": "#DBF"})
    s.total(9, "T9:AB9", {"AC": "=SUM(AC7:AC8)", "AD": "=SUM(AD7:AD8)"},
            kinds={"AC": "area", "AD": "area"})
    return book
