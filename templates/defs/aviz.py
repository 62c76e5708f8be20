"""Goods delivery note and invoice for a rent payment in produce ("Listeaza Aviz"). The
lessee delivers the produce to the lessor. Every placeholder is replaced on both sheets; a
cell that is exactly "[DATAP]" receives the date itself, hence its date format."""

from xlsdsl import Book, style, BOX

FILE = "Aviz.xls"


def document(book, name, title, receiver):
    s = book.sheet(name, landscape=False)
    s.widths({"A": 6, "B": 40, "C": 8, "D": 12, "E": 16})
    s.bold("A1", "Furnizor: [ARENDAS]")
    s.text("A2", "C.U.I./C.N.P.: [CUIA]")
    s.bold("D1", receiver + ": [ARENDATOR]")
    s.text("D2", "C.N.P.: [CUI]")
    s.text("D3", "Adresa: [ADRESA]")
    s.text("D4", "Judetul: [JUD]")
    s.text("D5", "B.I./C.I. seria [CISERIA] nr. [CINR]")
    s.ws.write_merge(6, 6, 0, 4, title, style(bold=True, size=14, align="center"))
    s.put("B8", "Nr. [NRP]", style(bold=True, align="right"))
    s.put("C8", "Data:", style(bold=True, align="right"))
    s.put("D8", "[DATAP]", style(kind="date", bold=True, align="left"))
    s.head("A10", "Nr.\ncrt.")
    s.head("B10", "Denumirea produselor")
    s.head("C10", "U.M.")
    s.head("D10", "Cantitatea")
    s.head("E10", "Valoarea\n(cu TVA)\n-lei-")
    s.height(10, 40)
    s.put("A11", 1, style(kind="nr", border=BOX))
    s.put("B11", "#PRODUS", style(border=BOX, wrap=True))
    s.put("C11", "#UM", style(kind="center", border=BOX))
    # The values arrive as text: right-aligned so they read as numbers.
    s.put("D11", "#CANT", style(border=BOX, align="right"))
    s.put("E11", "#PRETTVA", style(border=BOX, align="right"))
    s.height(11, 40)
    s.ws.write_merge(11, 11, 0, 3, "TOTAL", style(bold=True, border=BOX, align="center"))
    s.put("E12", "#PRETTVA", style(bold=True, border=BOX, align="right"))
    return s


def build():
    book = Book()
    s = document(book, "Aviz", "AVIZ DE INSOTIRE A MARFII", "Beneficiar")
    s.bold("A14", "Semnatura si stampila")
    s.bold("A15", "furnizorului")
    s.bold("C14", "Date privind expeditia")
    s.text("C15", "Numele delegatului: ..............................")
    s.text("C16", "B.I./C.I. seria ...... nr. ...................")
    s.text("C17", "Mijlocul de transport: ..........................")
    s.text("C18", "Expedierea s-a efectuat in prezenta")
    s.text("C19", "noastra la data de ............ ora ......")
    s.bold("C21", "Semnatura de primire: ..........................")

    s = document(book, "Factura", "FACTURA", "Cumparator")
    s.bold("A14", "Semnatura si stampila")
    s.bold("A15", "furnizorului")
    s.bold("C14", "Date privind expeditia")
    s.text("C15", "Numele delegatului: ..............................")
    s.text("C16", "B.I./C.I. seria ...... nr. ...................")
    s.text("C17", "Mijlocul de transport: ..........................")
    s.bold("C19", "Semnatura de primire: ..........................")
    s.bold("A21", "Total de plata: #PRETTVA lei")
    return book
