"""Leased land for the yearly statistical survey ("Statistica - Raport"). The first sheet is
left for the sale prices, which the program does not record; the report fills the second."""

from xlsdsl import Book

FILE = "Statistica.xls"


def build():
    book = Book()
    s = book.sheet("Cap1-Pret teren agricol", landscape=False, repeat_rows=(5, 6))
    s.widths({"A": 5, "B": 14, "C": 20, "D": 12, "E": 14, "F": 14})
    s.title("A1", "CAPITOLUL 1. PRETUL TERENURILOR AGRICOLE", size=12)
    s.bold("A2", "Vanzari de terenuri agricole in anul de referinta")
    s.head("A5:A6", "Nr.\ncrt.")
    s.head("B5:B6", "Judetul")
    s.head("C5:C6", "Localitatea")
    s.head("D5:D6", "Suprafata\nvanduta (ha)")
    s.head("E5:E6", "Categoria de\nfolosinta (cod)")
    s.head("F5:F6", "Pret de vanzare\n(lei/ha)")
    s.height(6, 26)
    for row in range(7, 17):
        s.boxes(row, "A", "F")

    s = book.sheet("Cap2-Arenda", landscape=False, repeat_rows=(5, 6))
    s.widths({"A": 5, "B": 14, "C": 20, "D": 9, "E": 24, "F": 11, "G": 11, "H": 20, "I": 6})
    s.title("A1", "CAPITOLUL 2. ARENDAREA TERENURILOR AGRICOLE", size=12)
    s.bold("A2", "Contracte de arendare in vigoare in anul de referinta"
                 " (suprafete de cel putin 1 ha)")
    s.text("A3", "Categoria de folosinta (cod): 1 = teren arabil; 2 = pasuni, fanete si alte"
                 " categorii")
    s.head("A5:A6", "Nr.\ncrt.")
    s.head("B5:B6", "Judetul")
    s.head("C5:C6", "Localitatea")
    s.head("D5:E5", "Contract de arendare")
    s.head("D6", "Numar")
    s.head("E6", "Perioada")
    s.head("F5:F6", "Suprafata\n(ha)")
    s.head("G5:G6", "Categoria\nde folosinta\n(cod)")
    s.head("H5:H6", "Arenda\n(pe an)")
    s.height(5, 16)
    s.height(6, 30)
    s.detail(7, {"A": "%NRCRT", "B": "#JUD1", "C": "#LOC1", "D": "#NRCON", "E": "#PER",
                 "F": "#SUPRAFT", "G": "#CATEGN", "H": "#REDEV", "I": "#DBF"})
    return book
