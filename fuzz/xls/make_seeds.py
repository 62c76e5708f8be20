# Writes seed workbooks for the fuzzer into the folder given as the first argument:
# whole files (first byte odd) and their Workbook streams alone (first byte even).
import os, struct, sys, datetime
import xlwt, xlrd.compdoc

out = sys.argv[1]
os.makedirs(out, exist_ok=True)

def book(name, fill):
    wb = xlwt.Workbook(encoding='utf-8')
    fill(wb)
    path = os.path.join(out, name + '.xls.tmp')
    wb.save(path)
    data = open(path, 'rb').read()
    os.remove(path)
    open(os.path.join(out, name + '-file'), 'wb').write(b'\x01' + data)
    stream = xlrd.compdoc.CompDoc(data).get_named_stream('Workbook')
    open(os.path.join(out, name + '-stream'), 'wb').write(b'\x00' + stream)

def report(wb):
    ws = wb.add_sheet('Lista')
    ws.write_merge(0, 0, 0, 3, 'RAPORT')
    ws.write(7, 0, '#DBF')
    ws.write(7, 5, 2)
    ws.write(7, 6, 3.25)
    ws.write(7, 7, xlwt.Formula('F8*G8'))
    ws.write(8, 7, xlwt.Formula('SUM(H8:H8)'))
    ws.write(9, 1, datetime.date(2024, 3, 15), xlwt.easyxf(num_format_str='dd.mm.yyyy'))
    ws.write(10, 1, True)
    ws.col(1).width = 4000
    s2 = wb.add_sheet('Sumar')
    s2.write(0, 0, xlwt.Formula('SUM(Lista!H8:H8)+ROUND(Lista!F8,2)'))
    s2.write(1, 0, xlwt.Formula('IF(Lista!F8>1,"da","nu")'))

def strings(wb):
    ws = wb.add_sheet('Texte')
    for r in range(300):
        ws.write(r, 0, 'text %d ' % r + 'x' * (r % 50) + ('ȘȚ' if r % 3 == 0 else ''))

book('report', report)
book('strings', strings)
