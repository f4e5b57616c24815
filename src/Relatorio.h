#pragma once
// The report of one job (the run or a command): a text file beside the destination that accounts
// for every legacy row the job read. Per step it counts the rows read, migrated, already in the
// destination, refused, failed, left out and not reached (the six add up to the rows read); per
// destination table the rows inserted, updated and refused; and it has one line per legacy row that
// did not arrive, and per dependent row refused, named by the key the legacy system knows it by.
//
// It is only told what happens: the job runner tells it of steps and rows, the destination of the
// rows it writes and of each commit point. It keeps counts in memory, never rows.
//
// While the job works the file holds its heading, then a room of fixed size for the counts, then
// the lines of rows that did not arrive, appended. The counts are rewritten in their room before
// each commit point, so a job killed at any moment leaves counts at least as far as the destination
// kept; lines are only ever appended after them, so neither overwrites the other. When the job ends
// the whole report is written anew beside it, checked, and put in its place.

#include "IBDatabase.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TRelatorio : public TWriteJournal {
public:
    // What the job is and where it works, for the report's heading.
    struct Tarefa {
        QString nome;                      // importacao, marcas, codigos-de-barras: the file name's last word
        QString legenda;                   // the button's caption
        QStringList etapas;                // the steps ticked (the run's), empty for a command
        QString programa, origem, destino; // full paths
    };
    // A step the job means to run: every one has its line, also when the job never reaches it.
    struct EtapaPlanejada {
        QString nome, tabelaOrigem, tabelaDestino;
        qint64 naTabela = -1; // -1 when the legacy table could not be counted
    };

    TRelatorio() = default;
    ~TRelatorio() override;
    TRelatorio(const TRelatorio&) = delete;
    TRelatorio& operator=(const TRelatorio&) = delete;

    // Tables of rows that serve many legacy rows (look-ups found or created): a failed row's end
    // does not name them as rows to remove.
    void Compartilhadas(const QStringList& tabelas) {
        compartilhadas_ = QSet<QString>(tabelas.begin(), tabelas.end());
    }

    // Creates the job's report in `pasta` (Importacao-AAAAMMDD-HHMMSS-<job>.txt, "-2" and on for a
    // second job in the same second) with its heading (`avisos` are listed in it) and the room of
    // its counts. Raises with the file and the system's reason when it cannot be created: the job
    // must not start then.
    void Abrir(const QString& pasta, const Tarefa& tarefa, const std::vector<EtapaPlanejada>& plano,
               const QStringList& avisos = {});
    bool Aberto() const { return fd_ >= 0; }
    // Whether the system refused one of its writes in this job (no row's fault).
    bool GravacaoRecusada() const { return gravacaoRecusada_; }
    // Whether each commit point also forces the report to the disk: as the destination does its
    // own pages, so that a power loss leaves the report no older than the destination.
    void Sincronizar(bool sim) { sincronizar_ = sim; }
    // The last report opened, also after it was closed.
    const QString& Caminho() const { return caminho_; }

    // Tests stand in for a disk that fills up: told of the bytes a write adds beyond a file's end,
    // and the file, it answers how many of them the disk takes.
    std::function<qint64(const QString& arquivo, qint64 novos)> DiscoDeTeste;

    // --- events ---------------------------------------------------------------------------
    // A step of the plan begins (one not planned is added); the one before it ends.
    void Etapa(const QString& nome);
    // The rows the step's statement selected.
    void Lidas(qint64 n);
    // The operator was waited for this long (a box): not the step's own time.
    void Pausa(double segundos) { pausaEtapa_ += segundos; }

    // A legacy row begins, known by the key `chave` makes (made only when the report names the row:
    // most rows arrive unnamed; it takes the values it needs with it).
    void InicioDaLinha(std::function<QString()> chave);
    void InicioDaLinha(const QString& chave);
    // The row under way ends; by an error, it failed and the job ends.
    void FimDaLinha(bool porErro);
    // What the row under way came to, when not simply its own row written.
    void DeixadaDeFora(const QString& motivo, const QString& situacao = {});
    void JaNoDestino(const QString& motivo);
    void ComFalha(const QString& motivo);
    void Migrada();
    // --- a legacy row the step's statement did not select ----------------------------------
    // Named with why (a product whose group is missing, say), outside any row and not counted:
    // the step's rows read are the rows its statement selected.
    void NaoSelecionada(const QString& chave, const QString& motivo);
    // ------------------------------------------------------------------------------------------

    // A row the destination refused (the run's refusals are told here as they are recorded).
    void Recusa(const QString& tabela, const QString& chave, const QString& mensagem);
    void RowWritten(const QString& table, TWriteKind kind, const QString& key) override;
    void Committing() override;

    // The rows that failed alone in the last job (not the one an error ended), by legacy table, in
    // the order of the steps.
    std::vector<std::pair<QString, qint64>> FalhasPorOrigem() const;

    // --- a text stored otherwise than read --------------------------------------------------
    // A text of the row under way cut to fit its field ("texto cortado") or read with characters
    // the connection cannot carry replaced ("caractere trocado"): one line among the lines of
    // rows, naming the step and the legacy key; `motivo` names the field and both texts. The row
    // still counts as it ends: the step's counts do not change.
    void TextoAlterado(const QString& situacao, const QString& tabela, const QString& motivo);
    // ----------------------------------------------------------------------------------------

    // A note for the report's end (what the operator still has to do).
    void Nota(const QString& texto) { notas_ << texto; }

    // How the job ended; each writes the whole report in its final order and closes it. After a
    // stop the counts and lines go back to the last commit point, as the destination does. When the
    // final version cannot be written, the file keeps what it held, its counts and end brought up to
    // date in their room, and the call raises.
    void Concluir();
    void Falhar(const QString& mensagem);
    void Interromper(const QString& linhaDeParada);
    // The job did not start: what kept it from starting, one finding a line.
    void NaoIniciada(const QStringList& achados);

private:
    enum class Situacao { Nenhuma, Migrada, JaNoDestino, Recusada, ComFalha, DeixadaDeFora };
    struct Contagem {
        qint64 migradas = 0, jaNoDestino = 0, recusadas = 0, comFalha = 0, deixadasDeFora = 0;
    };
    enum class Estado { NaoIniciada, EmAndamento, Concluida };
    struct EtapaInfo {
        QString nome, tabelaOrigem, tabelaDestino;
        QByteArray inicioDaLinha; // its name and source table, as its line starts
        qint64 naTabela = -1;
        qint64 lidas = 0;
        Contagem contagem;
        double segundos = 0;
        Estado estado = Estado::NaoIniciada;
    };
    struct TabelaInfo {
        QByteArray nome;
        QString texto; // its name as told
        qint64 inseridas = 0, atualizadas = 0, recusadas = 0;
        // Its counts as the last commit point kept them; a table first told after it has none.
        bool confirmada = false;
        qint64 confirmadas[3] = {0, 0, 0};
        // Its line of the counts, made again only when a count changed.
        std::string linha;
        bool mudou = true;
    };
    // What the legacy row under way has done so far.
    struct LinhaEmCurso {
        bool ativa = false;
        QString chave;
        std::function<QString()> lerChave; // the key, made when first needed
        Situacao situacao = Situacao::Nenhuma;
        bool gravouPropria = false;
        bool recusadaPropria = false;
        QString motivoRecusa;
        bool recusaEscrita = false;                        // its line is in the report already
        std::vector<std::pair<QString, QString>> gravadas; // table and key of the rows written for it

        // Emptied in place: its memory serves the next row.
        void Limpar();
        QString Gravadas() const;
    };
    // The counts as the last commit kept them.
    struct Confirmado {
        std::vector<Contagem> etapas;
        qint64 fimDasPerdas = 0;
    };

    TabelaInfo& Tabela(const QString& nome);
    void IndexarTabelas();
    const QString& ChaveDaLinha();
    Situacao Desfecho() const;
    static void Somar(Contagem& c, Situacao s);
    void FecharEtapa();
    EtapaInfo* EtapaAtual() { return atual_ < etapas_.size() ? &etapas_[atual_] : nullptr; }
    const EtapaInfo* EtapaAtual() const { return atual_ < etapas_.size() ? &etapas_[atual_] : nullptr; }
    double SegundosDaEtapa() const;
    // A line of the row under way, or, outside any row, of the one `fora` names.
    void Perda(const QString& situacao, const QString& tabelaDestino, const QString& motivo,
               const QString* fora = nullptr);

    // Writes all of it at a place of the file; false, with the system's reason kept, when it could not.
    bool Escrever(const char* dados, qint64 tamanho, qint64 onde);
    // Appends the waiting lines after those in the file. A line the system took only in part is
    // taken away again, so the file never ends inside a line.
    void GravarPerdas();
    // The counts and `fim` in their room, as one write.
    bool GravarSala(const std::vector<Contagem>& contagens, const QString& fim, bool final = false);
    [[noreturn]] void Falha(const QString& onde);
    QByteArray Cabecalho(const QString& fim) const;
    // The step lines and the table lines with their headers, appended to `out`.
    void Contagens(std::string& out, const std::vector<Contagem>& contagens, bool final);
    std::vector<Contagem> ContagensAtuais() const;
    // Writes the final version and closes the report.
    void Finalizar(const QStringList& fim);
    // Writes the final version beside the report and puts it in its place; the system's reason when
    // it could not, the report then as it was.
    QString VersaoFinal(const QByteArray& inicio, const QByteArray& fim);
    void Fechar();

    QSet<QString> compartilhadas_;
    QStringList notas_;
    QStringList avisos_;
    bool sincronizar_ = false;
    int fd_ = -1;
    qint64 fimDoArquivo_ = 0;
    QString caminho_;
    Tarefa tarefa_;
    QDateTime inicio_;
    std::chrono::steady_clock::time_point inicioRelogio_;
    std::vector<EtapaInfo> etapas_;
    size_t atual_ = static_cast<size_t>(-1);
    std::vector<TabelaInfo> tabelas_; // in the order of their names
    QHash<QString, size_t> indiceTabela_;
    size_t ultimaTabela_ = 0; // the table told last: most writes follow one another into one table
    std::chrono::steady_clock::time_point inicioEtapa_;
    double pausaEtapa_ = 0;
    LinhaEmCurso linha_;
    // The row under way when an error ended the job, with what it had written.
    std::optional<LinhaEmCurso> interrompida_;
    QString etapaInterrompida_, origemInterrompida_;
    QByteArray pendentes_;            // lines of rows that did not arrive, not in the file yet
    qint64 inicioDaSala_ = 0;         // where the room of the counts starts in the file
    qint64 usadoDaSala_ = 0;          // how much of it the last counts took
    qint64 inicioDasPerdas_ = 0;      // where the lines of rows that did not arrive start
    qint64 fimDasPerdas_ = 0;         // and where they end
    bool gravacaoRecusada_ = false;   // a write of lines failed: some are missing
    bool tarefaInterrompida_ = false; // by an error or a stop, within the step under way
    std::string bloco_;               // its memory serves every commit point
    std::string fimEmAndamento_;      // the end the counts have while the job works
    QString motivo_;                  // the system's reason of the last write that failed
    Confirmado confirmado_;
};
