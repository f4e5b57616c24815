/*
 * Holds what the sale steps of one run share: the legacy customers read once, a per-number cache
 * of destination customer names, and each legacy sale met, keyed by establishment and number.
 * LerClientes fills clientes_, porCodigo_ and porNumero_, and Cliente relies on all three, so it
 * must run first. VendasDe creates the entry that DoDia later searches. Failures, reduced numbers
 * and header keys are kept in separate sets that later steps query by text or by key.
 */
#include "VendasDaTarefa.h"

#include "DataSet.h"
#include "Padroes.h"
#include "Text.h"

namespace {

// Names compare as a destination that trims or upper-cases them may store them.
bool MesmoNome(const QString& a, const QString& b) {
    return UpperAll(Trim(a)) == UpperAll(Trim(b));
}

// The establishment goes in the high 32 bits and the number, cast to unsigned, in the low 32 bits,
// so a negative number cannot spill into the establishment half. For example (2, 5) gives
// 0x0000000200000005 and (1, -1) gives 0x00000001FFFFFFFF.
qint64 Chave(int estabelecimento, int numero) {
    return (static_cast<qint64>(estabelecimento) << 32) | static_cast<quint32>(numero);
}

} // namespace

// On success `motivo` is left untouched. On failure it reads, for example, "cliente
// (VEN_CODIGO_CLIEN) inválido: 'ABC'", or ends in NULL for a null field.
std::optional<int> CodigoLegado(const TField& campo, const QString& nome, QString& motivo) {
    if (!campo.IsNull())
        if (const auto numero = NumeroDoCodigo(campo.AsString())) return numero;
    motivo =
        QString("%1 (%2) inválido: %3")
            .arg(nome, campo.FieldName(), campo.IsNull() ? QString("NULL") : '\'' + campo.AsString() + '\'');
    return std::nullopt;
}

void TVendasDaTarefa::LerClientes(TDataSet& origem, int tamanhoNome) {
    // All three lookups are cleared, so a second read replaces the first rather than adding to it.
    // The cache noDestino_ is kept.
    clientes_.clear();
    porCodigo_.clear();
    porNumero_.clear();
    // Read by position: the set's current row (a grid may show it) does not move.
    const int codigo = origem.FieldByName("CLI_CODIGO").Index();
    const TField* descricao = origem.FindField("CLI_DESCRICAO");
    semNomes_ = descricao == nullptr;
    for (int linha = 0; linha < origem.RecordCount(); ++linha) {
        // The name is cut to the destination column's length so that MesmoNome compares it with
        // what the destination can actually hold.
        ClienteDaOrigem c{Trim(ValueText(origem.ValueAt(linha, codigo))),
                          semNomes_ ? QString()
                                    : ValueText(origem.ValueAt(linha, descricao->Index())).left(tamanhoNome)};
        const int indice = static_cast<int>(clientes_.size());
        // For a duplicated code, porCodigo_ keeps only the first row. Every qualifying row still
        // goes to porNumero_ in the set's order, so front() is the row that took the number.
        if (!porCodigo_.contains(c.codigo)) porCodigo_.insert(c.codigo, indice);
        // Only a row the customer step writes can take its number.
        if (const auto numero = NumeroDoCodigo(c.codigo); numero && (semNomes_ || !Trim(c.nome).isEmpty()))
            porNumero_[*numero].push_back(indice);
        clientes_.push_back(std::move(c));
    }
    clientesLidos_ = true;
}

TClienteResolvido TVendasDaTarefa::Cliente(const QString& codigo, int numero,
                                           const std::function<std::optional<QString>(int)>& nomeNoDestino,
                                           bool etapaDeClientes) {
    const QString c = Trim(codigo);
    auto guardado = noDestino_.find(numero);
    // A number the destination lacks is cached as an empty optional, so nomeNoDestino is never
    // called twice for the same number.
    if (guardado == noDestino_.end()) guardado = noDestino_.insert(numero, nomeNoDestino(numero));
    const std::optional<QString>& nome = *guardado;
    const auto naOrigem = porCodigo_.constFind(c);
    const bool estaNaOrigem = naOrigem != porCodigo_.constEnd();
    static const std::vector<int> nenhum;
    const auto achados = porNumero_.constFind(numero);
    const std::vector<int>& candidatos = achados == porNumero_.constEnd() ? nenhum : *achados;
    auto deixar = [](const QString& motivo) { return TClienteResolvido{std::nullopt, motivo}; };

    if (!nome) {
        if (!estaNaOrigem) return deixar(QString("cliente %1 não está na origem").arg(c));
        if (!etapaDeClientes) return deixar(QString("cliente %1 não está no destino").arg(c));
        QString porque;
        // The reasons are tried in order: a blank legacy name, then another legacy code owning the
        // number, then a generic refusal or failure.
        if (!semNomes_ && Trim(clientes_[*naOrigem].nome).isEmpty())
            porque = "deixado de fora: nome em branco";
        else if (!candidatos.empty() && clientes_[candidatos.front()].codigo != c)
            porque = QString("recusado: o código %1 é do cliente %2 da origem")
                         .arg(numero)
                         .arg(clientes_[candidatos.front()].codigo);
        else
            porque = "recusado ou com falha";
        return deixar(QString("cliente %1 não foi migrado nesta tarefa (%2)").arg(c, porque));
    }

    // The destination record is the legacy customer whose name it holds: the first of them in
    // the customer step's order took the number.
    for (int candidato : candidatos) {
        // Without the names, the order alone: the first took the number.
        if (!semNomes_ && !MesmoNome(clientes_[candidato].nome, *nome)) continue;
        // Only the first candidate whose name matches decides. Without names the first candidate
        // always matches, so order alone decides.
        if (clientes_[candidato].codigo == c) return {numero, {}};
        return deixar(QString("cliente %1: o código %2 no destino é do cliente %3 da origem")
                          .arg(c)
                          .arg(numero)
                          .arg(clientes_[candidato].codigo));
    }
    // No legacy customer claims the number: the destination's own record, found as it stands.
    if (candidatos.empty() && !estaNaOrigem) return {numero, {}};
    // Here the number has legacy claimants but this code is not a legacy code, so the first
    // claimant is named as the owner.
    if (!estaNaOrigem)
        return deixar(QString("cliente %1 não está na origem; o código %2 é do cliente %3 da origem")
                          .arg(c)
                          .arg(numero)
                          .arg(clientes_[candidatos.front()].codigo));
    // The code is a legacy code, but no claimant's name matches the destination's, so the record
    // belongs to someone else.
    return deixar(
        QString("cliente %1: o código %2 no destino é de outro cadastro (%3)").arg(c).arg(numero).arg(*nome));
}

const TVendasDaTarefa::Venda* TVendasDaTarefa::Vendas(int estabelecimento, int numero) const {
    const auto v = vendas_.constFind(Chave(estabelecimento, numero));
    return v == vendas_.constEnd() ? nullptr : &*v;
}

TVendasDaTarefa::Venda& TVendasDaTarefa::VendasDe(int estabelecimento, int numero,
                                                  const QString& numeroLegado) {
    auto v = vendas_.find(Chave(estabelecimento, numero));
    // The entry is created with the first caller's legacy text only. Later callers get that entry
    // back, and Vendas.cpp compares `numero` to detect a reduced number.
    if (v == vendas_.end()) v = vendas_.insert(Chave(estabelecimento, numero), Venda{numeroLegado, {}});
    return *v;
}

// An exact emission match wins, and a same-day match is tried only when `doDia` is set. For
// example, a stored 10:00 sale is returned for a 15:00 query of the same day only with `doDia`.
const TVendasDaTarefa::Dia* TVendasDaTarefa::DoDia(const Venda& v, TDateTime emissao, bool doDia) {
    for (const Dia& d : v.dias)
        if (d.emissao == emissao) return &d;
    if (doDia)
        for (const Dia& d : v.dias)
            if (DatePart(d.emissao) == DatePart(emissao)) return &d;
    return nullptr;
}

void TVendasDaTarefa::Falhou(const QString& estabelecimento, const QString& numero, const QString& motivo) {
    // A second failure of the same trimmed pair replaces the earlier reason.
    falhas_.insert(Trim(estabelecimento) + '|' + Trim(numero), motivo);
}

const QString* TVendasDaTarefa::FalhaDe(const QString& estabelecimento, const QString& numero) const {
    const auto f = falhas_.constFind(Trim(estabelecimento) + '|' + Trim(numero));
    return f == falhas_.constEnd() ? nullptr : &*f;
}

// The key keeps the trimmed legacy text, so "0012" and "12" stay distinct even though both reduce
// to 12.
QString TVendasDaTarefa::Texto(int estabelecimento, const QString& numero) {
    return QString::number(estabelecimento) + '|' + Trim(numero);
}
