#pragma once
// Small patterns the steps share.

#include "ClientDataSet.h"
#include "Errors.h"
#include "Text.h"
#include "uImportacao.h"

#include <limits>
#include <optional>

// The 500-row reopen: a destination set holding more rows is closed and opened again, which
// empties it and bounds its memory.
inline bool PassouDoLimite(const TClientDataSet& cds) {
    return cds.RecordCount() > 500;
}

inline void Reabrir(TClientDataSet& cds) {
    cds.Close();
    cds.Open();
}

inline void ReabrirSeCheio(TClientDataSet& cds) {
    if (PassouDoLimite(cds)) Reabrir(cds);
}

// Tax numbers the legacy system held in place of a missing one.
inline bool DocumentoFicticio(const QString& digits) {
    return digits == "00000000000" || digits == "11111111111" || digits == "00000000000000" ||
           digits == "11111111111111";
}

// The number a legacy code stands for, or none. Blanks around it are no part of it; anything but
// digits ('A0012', '1 2', a sign) and a NULL or blank code stand for no number: the row that
// carries it fails alone, never taken as another row's number.
inline std::optional<int> NumeroDoCodigo(const QString& code) {
    const QString digitos = Trim(code);
    if (digitos.isEmpty()) return std::nullopt;
    for (QChar c : digitos)
        if (c < '0' || c > '9') return std::nullopt;
    bool ok = false;
    const qlonglong numero = digitos.toLongLong(&ok);
    if (!ok || numero > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return static_cast<int>(numero);
}

// Why a row whose code stands for no number failed: the field and the value as read.
inline QString CodigoInvalido(const TField& campo) {
    if (campo.IsNull()) return QString("código inválido: %1 nulo").arg(campo.FieldName());
    if (Trim(campo.AsString()).isEmpty())
        return QString("código inválido: %1 em branco").arg(campo.FieldName());
    return QString("código inválido: %1 = '%2'").arg(campo.FieldName(), campo.AsString());
}

// Every row a statement returns, handed over one at a time (a set read at the start of a step,
// never a statement per row).
inline void LerLinhas(TIBQuery& q, const QString& sql, const std::function<void(TIBQuery&)>& cadaLinha) {
    q.Close();
    q.SetSQL(sql);
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
        cadaLinha(q);
    q.Close();
}

// A row an earlier job stored for an owner (a customer, a supplier), known by what else tells it
// apart: "owner|rest".
inline QString ChaveDoDono(int dono, const QString& resto) {
    return QString::number(dono) + '|' + resto;
}

// Texts as an earlier job stored them, compared as the database compares them: blanks at the end
// count for nothing.
inline bool MesmoTexto(const QString& gravado, const QString& escrito) {
    return WithoutTrailingBlanks(gravado) == WithoutTrailingBlanks(escrito);
}

// A key drawn for a row that was not stored goes back to its generator, so that a failed row
// spends none; only while no other key was drawn after it, and never when the row failed on that
// very key (a generator behind the keys stored must move on past them).
inline void DevolverCodigo(Tfrm_Importacao& f, const QString& gerador, const QString& colunaChave, int codigo,
                           const QString& motivo) {
    if (motivo.contains('"' + colunaChave + "\" =")) return;
    TIBQuery& q = f.QR_PROXIMO;
    q.Close();
    q.SetSQL("SELECT GEN_ID(" + gerador + ",0) AS CODIGO FROM RDB$DATABASE");
    q.Open();
    const bool ultimo = q.FieldByName("CODIGO").AsLargeInt() == codigo;
    q.Close();
    if (!ultimo) return;
    q.SetSQL("SELECT GEN_ID(" + gerador + ",-1) AS CODIGO FROM RDB$DATABASE");
    q.Open();
    q.Close();
}
