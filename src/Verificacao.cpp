// The check before a job's first write. Each file's catalogue is read once, by a few set reads of
// its system tables in a transaction of the check's own, and compared with what the ticked steps
// need (VerificacaoEtapas.cpp). Nothing is written; a count of the legacy values that will not fit
// a narrower column is one aggregate read of that column.
#include "Verificacao.h"

#include "VerificacaoCatalogo.h"
#include "VerificacaoEtapas.h"
#include "uImportacao.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSet>
#include <algorithm>
#include <tuple>

using namespace verificacao;

namespace {

// --- what the ticked steps need, all together ----------------------------------------------------

struct ColunaPedida {
    // This is the definition from the first step that names the column, since later steps do not
    // replace it. It stays empty when no step gives one.
    std::optional<TFieldDef> campo;
    // This is true when any step writes the column, even if others only read it.
    bool grava = false;
    // Steps are kept in the order first met, without repeats, and an empty string stands for the
    // base-date read.
    QStringList etapas;
};

struct TabelaPedida {
    QStringList inserem; // the steps that insert rows into it
    // These are all steps that use the table in any way, readers and inserters alike.
    QStringList etapas;
    QMap<QString, ColunaPedida> colunas;
};

// The table maps are ordered by name, so findings are built alphabetically. For a generator named
// by several steps, the last step's definition is kept.
struct Pedido {
    QMap<QString, TabelaPedida> legado, destino;
    QMap<QString, std::pair<Gerador, QStringList>> geradores;
};

// Repeats are dropped and first-seen order is kept, which fixes the order in which Quem names the
// steps.
void Junta(QStringList& etapas, const QString& etapa) {
    if (!etapas.contains(etapa)) etapas << etapa;
}

// This merges one step's tables into the request. Column definitions go first-come, while the
// write flag accumulates across steps.
void Junta(QMap<QString, TabelaPedida>& tabelas, const std::vector<Tabela>& pedidas, const QString& etapa) {
    for (const Tabela& t : pedidas) {
        TabelaPedida& tp = tabelas[t.nome];
        Junta(tp.etapas, etapa);
        if (t.uso == Uso::Insere) Junta(tp.inserem, etapa);
        for (const Coluna& c : t.colunas) {
            ColunaPedida& cp = tp.colunas[c.nome];
            if (!cp.campo) cp.campo = c.campo;
            cp.grava = cp.grava || c.grava;
            Junta(cp.etapas, etapa);
        }
    }
}

// Who needs it, and the verb in agreement: "a etapa Clientes lê", "as etapas ... leem".
QString Quem(QStringList etapas, const char* verbo, const char* verboPlural) {
    // The base date is read by every run: a step that reads the same column says it better.
    if (etapas.size() > 1) etapas.removeAll(QString());
    QStringList nomes;
    bool comando = false;
    // `comando` is overwritten on each pass. It is only used when a single name remains, so the
    // last assignment is the one that counts.
    for (const QString& e : etapas) {
        if (e.isEmpty()) {
            nomes << "a data base da importação";
            continue;
        }
        comando = e == kComandoMarca || e == kComandoCodigoBarra;
        nomes << (comando ? QString("o comando \"%1\"").arg(e) : e);
    }
    // For example, `etapas` = {""} with "lê" gives "a importação lê para a data base".
    if (nomes.size() == 1 && etapas[0].isEmpty())
        return QString("a importação %1 para a data base").arg(verbo);
    if (nomes.size() == 1) return (comando ? nomes[0] : "a etapa " + nomes[0]) + ' ' + verbo;
    // For example, {"Clientes", "Vendas", "Produtos"} with "leem" gives "as etapas Clientes,
    // Vendas e Produtos leem".
    const QString ultima = nomes.takeLast();
    return "as etapas " + nomes.join(", ") + " e " + ultima + ' ' + verboPlural;
}

// What else the operator may do: a step's box may be unticked, a command not.
QString OuDesmarque(const QStringList& etapas) {
    // If any command is among the steps, no untick hint is offered at all.
    for (const QString& e : etapas)
        if (e == kComandoMarca || e == kComandoCodigoBarra) return {};
    return etapas.size() > 1 ? " ou desmarque essas etapas" : " ou desmarque essa etapa";
}

// --- the check -------------------------------------------------------------------------------

struct Achado {
    // Here 0 is the destination and 1 is the legacy file. Sorting uses file, table and column, and
    // ignores `texto`.
    int arquivo; // the destination first
    QString tabela, coluna, texto;
    bool operator<(const Achado& o) const {
        // Because std::sort is not stable, findings sharing file, table and column may come out in
        // any order relative to each other.
        return std::tie(arquivo, tabela, coluna) < std::tie(o.arquivo, o.tabela, o.coluna);
    }
};

// This gathers the ticked steps' needs once, then reads each file's catalogue and sorts findings
// into blocking ones and warnings.
class Verificador {
public:
    Verificador(Tfrm_Importacao& f, const QStringList& etapas) : f_(f) {
        const bool comando = etapas.contains(kComandoMarca) || etapas.contains(kComandoCodigoBarra);
        QStringList todas = etapas;
        if (!comando) todas.prepend(QString()); // every run reads its base date first
        for (const QString& e : todas)
            if (auto n = NecessidadesDe(e)) {
                Junta(pedido_.legado, n->legado, e);
                Junta(pedido_.destino, n->destino, e);
                for (const Gerador& g : n->geradores) {
                    auto& [gerador, quem] = pedido_.geradores[g.nome];
                    gerador = g;
                    Junta(quem, e);
                }
            }
        // When both commands are present, kComandoMarca is reported as the task.
        resultado_.tarefa = !comando                         ? kImportacao
                            : etapas.contains(kComandoMarca) ? kComandoMarca
                                                             : kComandoCodigoBarra;
    }

    TVerificacao Verificar();

private:
    // Blocking findings are the only ones TextoDaCaixa lists.
    void Impede(int arquivo, QString tabela, QString coluna, const QString& texto) {
        impeditivos_.push_back({arquivo, std::move(tabela), std::move(coluna), texto});
    }
    void Avisa(int arquivo, QString tabela, QString coluna, const QString& texto) {
        avisos_.push_back({arquivo, std::move(tabela), std::move(coluna), texto});
    }
    // For example, it gives "dest.fdb, tabela SCA_SAIDA, coluna SAI_NUMERO", or the version
    // without the column when none is given.
    QString Onde(const QString& arquivo, const QString& tabela, const QString& coluna = {}) const {
        return coluna.isEmpty() ? QString("%1, tabela %2").arg(arquivo, tabela)
                                : QString("%1, tabela %2, coluna %3").arg(arquivo, tabela, coluna);
    }
    // Opens the file and reads its catalogue; a file that does not open is a finding.
    // The transaction stays open for the counts that follow; the check ends it.
    std::optional<Catalogo> Abrir(TIBDatabase& db, FbTransaction& tr, int arquivo, bool destino);
    void VerificarLegado(const Catalogo& c);
    void VerificarDestino(const Catalogo& c);
    // Each generator the steps draw from is there, and has keys left for what they will draw.
    void VerificarGeradores(const Catalogo& c);
    // One count of the legacy file; -1 when it could not be read.
    int64_t Contar(const QString& sql);
    // How many legacy values of the column's sources are longer than `tamanho`, when counted.
    QString QuantosNaoCabem(const QString& tabela, const QString& coluna, int tamanho);

    Tfrm_Importacao& f_;
    Pedido pedido_;
    TVerificacao resultado_;
    std::vector<Achado> impeditivos_, avisos_;
    QString destino_, legado_;
    std::optional<Catalogo> catalogoLegado_;
    FbTransaction trDestino_, trLegado_;
};

std::optional<Catalogo> Verificador::Abrir(TIBDatabase& db, FbTransaction& tr, int arquivo, bool destino) {
    const QString nome = QFileInfo(db.DatabaseName).fileName();
    try {
        db.EnsureConnected();
        // The read-only state is recorded but does not stop the catalogue read, so the other
        // findings for this file are still reported.
        if (destino && SomenteLeitura(db.Attachment()))
            Impede(arquivo, {}, {},
                   QString("%1 está marcado como somente leitura: nada pode ser gravado nele. Torne-o "
                           "gravável (gfix -mode read_write %1) e comece de novo.")
                       .arg(nome));
        tr.Start(db.Attachment());
        return LerCatalogo(db.Attachment(), tr);
    } catch (const std::exception& e) {
        QString motivo = ExceptionMessage(e).trimmed().replace('\n', ' ');
        if (!motivo.endsWith('.')) motivo += '.';
        Impede(
            arquivo, {}, {},
            QString("%1 não pôde ser aberto: %2 Confira o arquivo %3.")
                .arg(nome, motivo, QDir::toNativeSeparators(QFileInfo(db.DatabaseName).absoluteFilePath())));
        return std::nullopt;
    }
}

void Verificador::VerificarLegado(const Catalogo& c) {
    for (auto t = pedido_.legado.cbegin(); t != pedido_.legado.cend(); ++t) {
        const auto tabela = c.tabelas.constFind(t.key());
        // A missing table is reported once, and its columns are then not checked.
        if (tabela == c.tabelas.cend()) {
            Impede(1, t.key(), {},
                   QString("%1: falta a tabela, que %2. Use o %3 da versão do sistema antigo que a tem%4.")
                       .arg(Onde(legado_, t.key()), Quem(t->etapas, "lê", "leem"), legado_,
                            OuDesmarque(t->etapas)));
            continue;
        }
        for (auto col = t->colunas.cbegin(); col != t->colunas.cend(); ++col) {
            const TFieldDef campo = *col->campo;
            const auto declarada = tabela->constFind(col.key());
            // A missing column gets an ALTER TABLE hint built from the type the step expects.
            if (declarada == tabela->cend())
                Impede(1, t.key(), col.key(),
                       QString("%1: falta a coluna, que %2. Crie-a (ALTER TABLE %3 ADD %4 %5; pode ficar "
                               "vazia)%6.")
                           .arg(Onde(legado_, t.key(), col.key()), Quem(col->etapas, "lê", "leem"), t.key(),
                                col.key(), TipoDoCampo(campo), OuDesmarque(col->etapas)));
            else if (!Legivel(campo.type, ClasseDe(*declarada)))
                Impede(1, t.key(), col.key(),
                       QString("%1: declarada %2, e %3 como %4. Declare-a %5.")
                           .arg(Onde(legado_, t.key(), col.key()), NomeDoTipo(*declarada),
                                Quem(col->etapas, "a lê", "a leem"), ComoLe(campo.type), TipoDoCampo(campo)));
        }
    }
}

// This checks each needed table and column, then the write-specific rules: computed columns,
// character set, width, integer bits and unfilled NOT NULL columns.
void Verificador::VerificarDestino(const Catalogo& c) {
    for (auto t = pedido_.destino.cbegin(); t != pedido_.destino.cend(); ++t) {
        const auto tabela = c.tabelas.constFind(t.key());
        if (tabela == c.tabelas.cend()) {
            Impede(0, t.key(), {},
                   QString("%1: falta a tabela, que %2. Use o %3 do sistema de gestão que a tem.")
                       .arg(Onde(destino_, t.key()), Quem(t->etapas, "usa", "usam"), destino_));
            continue;
        }
        for (auto col = t->colunas.cbegin(); col != t->colunas.cend(); ++col) {
            const auto declarada = tabela->constFind(col.key());
            const QString onde = Onde(destino_, t.key(), col.key());
            if (declarada == tabela->cend()) {
                // Without a step's definition the type in the hint is left as "...".
                const QString tipo = col->campo ? TipoDoCampo(*col->campo) : QStringLiteral("...");
                Impede(
                    0, t.key(), col.key(),
                    QString("%1: falta a coluna, que %2. Crie-a (ALTER TABLE %3 ADD %4 %5).")
                        .arg(onde,
                             Quem(col->etapas, col->grava ? "grava" : "lê", col->grava ? "gravam" : "leem"),
                             t.key(), col.key(), tipo));
                continue;
            }
            // A column that is only read just has to exist.
            if (!col->grava) continue;
            if (declarada->calculada) {
                Impede(0, t.key(), col.key(),
                       QString("%1: é calculada (COMPUTED BY), e %2 nela. Declare-a como coluna comum%3.")
                           .arg(onde, Quem(col->etapas, "grava", "gravam"), OuDesmarque(col->etapas)));
                continue;
            }
            if (!col->campo) continue;
            const TFieldDef campo = *col->campo;
            const Classe classe = ClasseDe(*declarada);
            // The character-set warning may come together with a width warning for the same
            // column.
            if (EhTexto(campo.type) && classe == Classe::Texto && !GuardaWin1252(declarada->conjunto))
                Avisa(0, t.key(), col.key(),
                      QString("%1: texto em %2, que não tem todos os caracteres do Windows-1252 em que a "
                              "importação lê o legado; um texto com um caractere que %2 não tem é recusado "
                              "com a sua linha.")
                          .arg(onde, declarada->conjunto));
            // BLOB text has no declared length to compare, so it is excluded from the width check.
            if (EhTexto(campo.type) && classe == Classe::Texto && declarada->tipo != kBlob &&
                campo.size > 0 && declarada->tamanho < campo.size)
                Avisa(0, t.key(), col.key(),
                      QString("%1: %2, mais estreita que os %3 caracteres que %4; um texto mais longo é "
                              "recusado com a sua linha.%5")
                          .arg(onde, NomeDoTipo(*declarada))
                          .arg(campo.size)
                          .arg(Quem(col->etapas, "grava", "gravam"),
                               QuantosNaoCabem(t.key(), col.key(), declarada->tamanho)));
            else if (BitsDaColuna(*declarada) && BitsDaColuna(*declarada) < BitsDoCampo(campo.type)) {
                // If several generators feed the column, the last one in name order is named.
                QString gerador;
                for (const auto& [g, etapas] : pedido_.geradores)
                    if (g.tabela == t.key() && g.coluna == col.key()) gerador = g.nome;
                Avisa(0, t.key(), col.key(),
                      QString("%1: %2, mais estreita que o inteiro de %3 bits que %4; um valor além de %5 é "
                              "recusado com a sua linha.%6")
                          .arg(onde, NomeDoTipo(*declarada))
                          .arg(BitsDoCampo(campo.type))
                          .arg(Quem(col->etapas, "grava", "gravam"))
                          .arg(BitsDaColuna(*declarada) == 16 ? "32767" : "2147483647")
                          .arg(gerador.isEmpty() ? QString()
                                                 : QString(" Suas chaves vêm do gerador %1.").arg(gerador)));
            }
        }
        // The unfilled NOT NULL check applies only to tables some step inserts into.
        if (t->inserem.isEmpty()) continue;
        // A NOT NULL column without a default that no step fills would refuse every row, unless
        // the destination fills it itself: an identity, or one of the table's triggers that names
        // it (which may give it a value; the check cannot tell, so it trusts the trigger).
        const QSet<QString> nomeadas = c.nomeadasPorGatilhos.value(t.key());
        for (auto col = tabela->cbegin(); col != tabela->cend(); ++col) {
            const ColunaCatalogo& d = *col;
            // A column is skipped if it is nullable, has a default, is computed, is an identity,
            // or is named by a trigger.
            if (!d.notNull || d.padrao || d.calculada || d.identidade || nomeadas.contains(col.key()))
                continue;
            const auto pedida = t->colunas.constFind(col.key());
            // A column some step writes is filled by that step.
            if (pedida != t->colunas.cend() && pedida->grava) continue;
            Impede(0, t.key(), col.key(),
                   QString("%1: é NOT NULL sem valor padrão, e %2 linhas sem preenchê-la. Dê-lhe um valor "
                           "padrão (ALTER TABLE %3 ALTER %4 SET DEFAULT ...) ou permita NULL.")
                       .arg(Onde(destino_, t.key(), col.key()), Quem(t->inserem, "grava", "gravam"), t.key(),
                            col.key()));
        }
    }
}

void Verificador::VerificarGeradores(const Catalogo& c) {
    QStringList valores;
    std::vector<std::pair<const Gerador*, const QStringList*>> presentes;
    // Missing generators are blocked. Only present ones go into the single read below, and
    // `presentes` keeps their order to match the columns of the result.
    for (const auto& [g, etapas] : pedido_.geradores) {
        if (!c.geradores.contains(g.nome)) {
            Impede(0, g.tabela, g.coluna,
                   QString("%1: falta o gerador %2, de onde %3 as chaves. Crie-o (CREATE SEQUENCE %2) e "
                           "ponha-o na maior chave já gravada (ALTER SEQUENCE %2 RESTART WITH ...).")
                       .arg(Onde(destino_, g.tabela, g.coluna), g.nome, Quem(etapas, "tira", "tiram")));
            continue;
        }
        presentes.push_back({&g, &etapas});
        valores << QString("GEN_ID(%1, 0)").arg(g.nome);
    }
    if (presentes.empty()) return;
    // Where each generator stands, all in one read. A key is read in 32 bits, and a SMALLINT key
    // column holds 16.
    const std::vector<TValue> linha =
        Linhas(f_.DB_DESTINO.Attachment(), trDestino_, "SELECT " + valores.join(", ") + " FROM RDB$DATABASE")
            .at(0);
    for (size_t i = 0; i < presentes.size(); ++i) {
        const auto& [g, etapas] = presentes[i];
        // A value that is not an integer is read as 0.
        const int64_t valor = std::get_if<int64_t>(&linha[i]) ? std::get<int64_t>(linha[i]) : 0;
        const ColunaCatalogo chave = c.tabelas.value(g->tabela).value(g->coluna);
        // The limit is 2147483647 unless the key column reports 16 bits. A column absent from the
        // catalogue gives a default ColunaCatalogo here.
        const int64_t limite = BitsDaColuna(chave) == 16 ? 32767 : 2147483647;
        const QString onde = Onde(destino_, g->tabela, g->coluna);
        // For example, a SMALLINT key whose generator stands at 32767 would give 32768 next, which
        // does not fit.
        if (valor >= limite) {
            Impede(0, g->tabela, g->coluna,
                   QString("%1: o gerador %2 está em %3, e a próxima chave que %4 passa de %5. Renumere as "
                           "chaves da tabela ou declare a coluna com mais bits.")
                       .arg(onde, g->nome)
                       .arg(valor)
                       .arg(Quem(*etapas, "tira dele", "tiram dele"))
                       .arg(limite));
            continue;
        }
        // The row count is compared only for SMALLINT keys whose legacy table the legacy catalogue
        // holds.
        if (limite != 32767 || g->tabelaLegada.isEmpty() || !catalogoLegado_ ||
            !catalogoLegado_->tabelas.contains(g->tabelaLegada))
            continue;
        // A failed count gives -1, which never exceeds the keys left, so no warning is raised.
        const int64_t linhas = Contar(QString("SELECT COUNT(*) FROM %1").arg(g->tabelaLegada));
        // For example, a generator at 32000 leaves 767 keys, and a legacy table of 1000 rows
        // triggers the warning.
        if (linhas > limite - valor)
            Avisa(0, g->tabela, g->coluna,
                  QString("%1: SMALLINT, e o gerador %2 está em %3: restam %4 chaves, e %5 tem %6 linhas em "
                          "%7. As linhas além das chaves que restam serão recusadas.")
                      .arg(onde, g->nome)
                      .arg(valor)
                      .arg(limite - valor)
                      .arg(g->tabelaLegada)
                      .arg(linhas)
                      .arg(legado_));
    }
}

// This gives a sentence to append to the width warning, or nothing when no legacy catalogue or no
// count is available.
QString Verificador::QuantosNaoCabem(const QString& tabela, const QString& coluna, int tamanho) {
    if (!catalogoLegado_) return {};
    QStringList contagens;
    for (const OrigemDoTexto& o : OrigensDosTextos()) {
        if (tabela != QLatin1String(o.tabelaDestino) || coluna != QLatin1String(o.colunaDestino)) continue;
        const QString tl = QString::fromLatin1(o.tabelaLegada), cl = QString::fromLatin1(o.colunaLegada);
        // Only sources the ticked steps read and the legacy file declares are counted, so the SQL
        // never names a missing column.
        if (!pedido_.legado.value(tl).colunas.contains(cl) ||
            !catalogoLegado_->tabelas.value(tl).contains(cl))
            continue;
        // Blanks around a value do not count toward its length.
        const int64_t n = Contar(
            QString("SELECT COUNT(*) FROM %1 WHERE CHAR_LENGTH(TRIM(%2)) > %3").arg(tl, cl).arg(tamanho));
        // A count that failed (-1) is left out, while the others are still listed.
        if (n >= 0) contagens << QString("%1 valores de %2.%3").arg(n).arg(tl, cl);
    }
    if (contagens.isEmpty()) return {};
    return QString(" Em %1: %2 não cabem.").arg(legado_, contagens.join(", "));
}

// Counts run in the legacy transaction that Abrir started and left open.
int64_t Verificador::Contar(const QString& sql) {
    try {
        const TValue n = Linhas(f_.DB_ORIGEM.Attachment(), trLegado_, sql).at(0).at(0);
        return std::get_if<int64_t>(&n) ? std::get<int64_t>(n) : 0;
    } catch (const std::exception&) {
        return -1; // not counted: the warning stands without its count
    }
}

TVerificacao Verificador::Verificar() {
    destino_ = QFileInfo(f_.DB_DESTINO.DatabaseName).fileName();
    legado_ = QFileInfo(f_.DB_ORIGEM.DatabaseName).fileName();
    // A run with no step ticked only reads its base date: it needs nothing of the destination.
    std::optional<Catalogo> destino;
    if (!pedido_.destino.isEmpty() || !pedido_.geradores.isEmpty())
        destino = Abrir(f_.DB_DESTINO, trDestino_, 0, true);
    // The legacy file is opened before the destination checks run, so catalogoLegado_ is set when
    // VerificarDestino and VerificarGeradores count legacy rows.
    if (!pedido_.legado.isEmpty()) {
        catalogoLegado_ = Abrir(f_.DB_ORIGEM, trLegado_, 1, false);
        if (catalogoLegado_) VerificarLegado(*catalogoLegado_);
    }
    if (destino) {
        VerificarDestino(*destino);
        VerificarGeradores(*destino);
    }
    // Only read: what ends the transactions changes nothing.
    for (FbTransaction* tr : {&trDestino_, &trLegado_})
        if (tr->Active()) tr->Commit();
    // Findings are sorted destination first, then by table and column, regardless of the order
    // they were found.
    std::sort(impeditivos_.begin(), impeditivos_.end());
    std::sort(avisos_.begin(), avisos_.end());
    for (const Achado& a : impeditivos_)
        resultado_.impeditivos << a.texto;
    for (const Achado& a : avisos_)
        resultado_.avisos << a.texto;
    return resultado_;
}

} // namespace

// Each call builds a new Verificador, so nothing carries over from one check to the next.
TVerificacao Verificar(Tfrm_Importacao& f, const QStringList& etapas) {
    return Verificador(f, etapas).Verificar();
}

// Only blocking findings are listed, each on its own line after the heading. Warnings are left out
// of this text.
QString TextoDaCaixa(const TVerificacao& v) {
    const bool importacao = v.tarefa == kImportacao;
    QString texto = importacao ? QStringLiteral("A importação não foi iniciada")
                               : QString("O comando \"%1\" não foi iniciado").arg(v.tarefa);
    texto +=
        QString(", e nada foi gravado: os arquivos não têm o que %1 precisa. Corrija o que segue e comece "
                "de novo.\n")
            .arg(importacao ? "ela" : "ele");
    for (const QString& linha : v.impeditivos)
        texto += "\n- " + linha;
    return texto;
}
