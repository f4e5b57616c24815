// Key generator read and the small text routines the steps share.
#include "uImportacao.h"

#include <limits>

// Advances the named generator by one and returns its new value, so each call consumes a key even
// when the caller then fails.
int Tfrm_Importacao::ProximoCodigo(const QString& generator) {
    QR_PROXIMO.Close();
    QR_PROXIMO.SetSQL("SELECT GEN_ID(" + generator + ",1) AS CODIGO FROM RDB$DATABASE");
    QR_PROXIMO.Open();
    const int64_t codigo = QR_PROXIMO.FieldByName("CODIGO").AsLargeInt();
    QR_PROXIMO.Close();
    // Never cut to another row's key: no row is to blame, and every later one would meet it too.
    if (codigo < std::numeric_limits<int32_t>::min() || codigo > std::numeric_limits<int32_t>::max())
        throw EIntegerRangeError(QString("O gerador %1 deu o valor %2, que não cabe nos 32 bits da chave")
                                     .arg(generator)
                                     .arg(codigo));
    return static_cast<int>(codigo);
}

// Returns `texto` unchanged when it fits; otherwise returns its first `tamanho` characters (e.g.
// "ABCDEF" with 4 gives "ABCD") and tells the destination of the cut so the report can name it.
QString Tfrm_Importacao::Cortar(const QString& texto, int tamanho, const QString& tabela,
                                const QString& coluna) {
    if (texto.size() <= tamanho) return texto;
    const QString cortado = texto.left(tamanho);
    DB_DESTINO.TextAltered({TAlteredText::Kind::Cut, tabela, coluna, texto, cortado});
    return cortado;
}

// Keeps only the ASCII digits, e.g. "12.345-6" gives "123456".
QString Tfrm_Importacao::SomenteNumeros(const QString& text) {
    QString digits;
    for (QChar c : text)
        if (c >= '0' && c <= '9') digits += c;
    return digits;
}

QString Tfrm_Importacao::CompletarComZeros(int64_t value, int width) {
    // Right-justifies with spaces, then turns those spaces into zeros: 42 at width 5 becomes "
    // 42", then "00042"; a number wider than `width` is returned whole.
    QString text = QString::number(value).rightJustified(width, ' ');
    for (int i = 0; i < width && i < text.size(); ++i)
        if (text[i] == ' ') text[i] = '0';
    return text;
}

QString Tfrm_Importacao::DataSQL(TDateTime date) {
    TDateParts d = DecodeDate(date);
    // Builds a quoted SQL date literal with a four-digit year and two-digit month and day, each
    // zero-padded.
    return QString("'%1-%2-%3'")
        .arg(d.year, 4, 10, QChar('0'))
        .arg(d.month, 2, 10, QChar('0'))
        .arg(d.day, 2, 10, QChar('0'));
}
