#include "Relatorio.h"

#include "Errors.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char kCabecalhoEtapas[] =
    "etapa\ttabela de origem\tna tabela\tlidas\tmigradas\tjá no destino\trecusadas\t"
    "com falha\tdeixadas de fora\tnão alcançadas\tsegundos\tsituação da etapa\n";
const char kCabecalhoTabelas[] = "tabela de destino\tinseridas\tatualizadas\trecusadas\n";
const char kCabecalhoPerdas[] =
    "etapa\ttabela de origem\tchave na origem\tsituação\ttabela de destino\tmotivo\n";

// The room the counts are rewritten in while the job works. A job writes a few dozen tables in
// at most a dozen steps: a few kilobytes; what would not fit is cut at a whole line.
constexpr qint64 kSala = 16 * 1024;
// Lines of rows that did not arrive are written once this much waits in memory, or at a commit.
constexpr qsizetype kPendentesMaximo = 64 * 1024;
// The rows written for the row under way that the end of a failed job names.
constexpr qsizetype kGravadasMaximo = 64;

// A text that stays within its field and its line: control characters become blanks.
QString NoCampo(QString text) {
    for (QChar& c : text)
        if (c.unicode() < 32 || c.unicode() == 127) c = ' ';
    return text;
}

// A message on one line, its blanks collapsed (an engine's message runs over several lines).
QString UmaLinha(const QString& text) {
    return NoCampo(text).simplified();
}

QString Momento(const QDateTime& t) {
    return t.toString("yyyy-MM-dd HH:mm:ss");
}

double SegundosDesde(std::chrono::steady_clock::time_point inicio) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
}

QString Sistema(int erro) {
    return QString::fromLocal8Bit(std::strerror(erro));
}
} // namespace

TRelatorio::~TRelatorio() {
    Fechar();
}

void TRelatorio::Fechar() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void TRelatorio::Falha(const QString& onde) {
    throw Exception(QString("Falha ao gravar o relatório %1 (%2): %3")
                        .arg(QDir::toNativeSeparators(caminho_), onde, motivo_));
}

void TRelatorio::Abrir(const QString& pasta, const Tarefa& tarefa, const std::vector<EtapaPlanejada>& plano,
                       const QStringList& avisos) {
    Fechar();
    tarefa_ = tarefa;
    avisos_ = avisos;
    inicio_ = QDateTime::currentDateTime();
    inicioRelogio_ = std::chrono::steady_clock::now();
    etapas_.clear();
    for (const EtapaPlanejada& p : plano)
        etapas_.push_back({p.nome,
                           p.tabelaOrigem,
                           p.tabelaDestino,
                           (NoCampo(p.nome) + '\t' + NoCampo(p.tabelaOrigem) + '\t').toUtf8(),
                           p.naTabela,
                           0,
                           {},
                           0,
                           Estado::NaoIniciada});
    atual_ = static_cast<size_t>(-1);
    tabelas_.clear();
    indiceTabela_.clear();
    linha_.Limpar();
    interrompida_.reset();
    etapaInterrompida_.clear();
    origemInterrompida_.clear();
    pendentes_.clear();
    notas_.clear();
    motivo_.clear();
    gravacaoRecusada_ = false;
    tarefaInterrompida_ = false;
    usadoDaSala_ = 0;
    fimDoArquivo_ = 0;

    const QString base =
        QDir(pasta).filePath("Importacao-" + inicio_.toString("yyyyMMdd-HHmmss") + '-' + tarefa.nome);
    // A second job in the same second gets a file of its own.
    for (int n = 1;; ++n) {
        caminho_ = n == 1 ? base + ".txt" : QString("%1-%2.txt").arg(base).arg(n);
        fd_ = ::open(QFile::encodeName(caminho_).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) break;
        const int erro = errno;
        if (erro != EEXIST || n >= 100)
            throw Exception(QString("Não foi possível criar o relatório %1: %2")
                                .arg(QDir::toNativeSeparators(caminho_), Sistema(erro)));
    }
    // The heading, the room of the counts (blanks, the last one ending its line) and the header of
    // the lines: all on the disk before the job writes anything, so that the counts never need
    // room the disk may no longer have.
    QByteArray inicio = Cabecalho("em andamento") + '\n';
    inicioDaSala_ = inicio.size();
    inicio += QByteArray(kSala - 1, ' ') + '\n' + '\n' + kCabecalhoPerdas;
    if (!Escrever(inicio.constData(), inicio.size(), 0) || !GravarSala({}, "em andamento")) {
        const QString motivo = motivo_;
        Fechar();
        QFile::remove(caminho_); // a file that takes not even its heading (a full disk) is taken away
        throw Exception(QString("Não foi possível criar o relatório %1: %2")
                            .arg(QDir::toNativeSeparators(caminho_), motivo));
    }
    inicioDasPerdas_ = fimDasPerdas_ = inicio.size();
    confirmado_ = {std::vector<Contagem>(etapas_.size()), fimDasPerdas_};
}

void TRelatorio::Etapa(const QString& nome) {
    if (!Aberto()) return;
    FecharEtapa();
    auto planejada = std::find_if(etapas_.begin(), etapas_.end(), [&](const EtapaInfo& e) {
        return e.nome == nome && e.estado == Estado::NaoIniciada;
    });
    if (planejada == etapas_.end()) {
        etapas_.push_back(
            {nome, {}, {}, (NoCampo(nome) + "\t\t").toUtf8(), -1, 0, {}, 0, Estado::NaoIniciada});
        planejada = etapas_.end() - 1;
    }
    atual_ = static_cast<size_t>(planejada - etapas_.begin());
    planejada->estado = Estado::EmAndamento;
    inicioEtapa_ = std::chrono::steady_clock::now();
    pausaEtapa_ = 0;
}

void TRelatorio::Lidas(qint64 n) {
    if (EtapaInfo* etapa = EtapaAtual()) etapa->lidas = n;
}

double TRelatorio::SegundosDaEtapa() const {
    return std::max(0.0, SegundosDesde(inicioEtapa_) - pausaEtapa_);
}

void TRelatorio::FecharEtapa() {
    EtapaInfo* etapa = EtapaAtual();
    if (!etapa || etapa->estado != Estado::EmAndamento) return;
    etapa->segundos = SegundosDaEtapa();
    etapa->estado = Estado::Concluida;
}

const QString& TRelatorio::ChaveDaLinha() {
    if (linha_.lerChave) {
        try {
            linha_.chave = linha_.lerChave();
        } catch (const std::exception& e) {
            linha_.chave = "(chave ilegível: " + ExceptionMessage(e) + ')';
        }
        linha_.lerChave = nullptr;
    }
    return linha_.chave;
}

void TRelatorio::InicioDaLinha(std::function<QString()> chave) {
    if (!Aberto()) return;
    if (pendentes_.size() >= kPendentesMaximo) GravarPerdas();
    linha_.Limpar();
    linha_.ativa = true;
    linha_.lerChave = std::move(chave);
}

void TRelatorio::InicioDaLinha(const QString& chave) {
    if (!Aberto()) return;
    if (pendentes_.size() >= kPendentesMaximo) GravarPerdas();
    linha_.Limpar();
    linha_.ativa = true;
    linha_.chave = chave;
}

void TRelatorio::LinhaEmCurso::Limpar() {
    ativa = false;
    chave.clear();
    lerChave = nullptr;
    situacao = Situacao::Nenhuma;
    gravouPropria = recusadaPropria = recusaEscrita = false;
    motivoRecusa.clear();
    gravadas.clear();
}

QString TRelatorio::LinhaEmCurso::Gravadas() const {
    QStringList partes;
    for (const auto& [tabela, chave] : gravadas)
        partes << tabela + ' ' + chave;
    return partes.join("; ");
}

void TRelatorio::DeixadaDeFora(const QString& motivo, const QString& situacao) {
    if (!linha_.ativa) return;
    linha_.situacao = Situacao::DeixadaDeFora;
    Perda(situacao.isEmpty() ? QString("deixada de fora") : situacao, {}, motivo);
}

void TRelatorio::JaNoDestino(const QString& motivo) {
    if (!linha_.ativa) return;
    linha_.situacao = Situacao::JaNoDestino;
    Perda("já no destino", {}, motivo);
}

void TRelatorio::Migrada() {
    if (linha_.ativa) linha_.situacao = Situacao::Migrada;
}

void TRelatorio::ComFalha(const QString& motivo) {
    if (!linha_.ativa) return;
    linha_.situacao = Situacao::ComFalha;
    // What the row wrote before it failed stays in the destination: the operator is told where.
    Perda("com falha", {},
          linha_.gravadas.empty() ? motivo : motivo + " (ficou gravado: " + linha_.Gravadas() + ')');
}

// --- a legacy row the step's statement did not select ------------------------------------------
void TRelatorio::NaoSelecionada(const QString& chave, const QString& motivo) {
    if (!Aberto() || linha_.ativa) return;
    Perda("não selecionada", {}, motivo, &chave);
}
// -------------------------------------------------------------------------------------------------

TRelatorio::Situacao TRelatorio::Desfecho() const {
    if (linha_.situacao != Situacao::Nenhuma) return linha_.situacao;
    if (linha_.recusadaPropria) return Situacao::Recusada;
    return linha_.gravouPropria ? Situacao::Migrada : Situacao::Nenhuma;
}

void TRelatorio::Somar(Contagem& c, Situacao s) {
    switch (s) {
    case Situacao::Migrada:
        ++c.migradas;
        break;
    case Situacao::JaNoDestino:
        ++c.jaNoDestino;
        break;
    case Situacao::Recusada:
        ++c.recusadas;
        break;
    case Situacao::ComFalha:
        ++c.comFalha;
        break;
    case Situacao::DeixadaDeFora:
        ++c.deixadasDeFora;
        break;
    case Situacao::Nenhuma:
        break;
    }
}

void TRelatorio::FimDaLinha(bool porErro) {
    if (!linha_.ativa) return;
    EtapaInfo* etapa = EtapaAtual();
    if (porErro) {
        ChaveDaLinha(); // the source row is still the one under way
        // It failed: counted now, its line written with the error when the job ends.
        if (etapa) ++etapa->contagem.comFalha;
        interrompida_ = linha_;
        etapaInterrompida_ = etapa ? etapa->nome : QString();
        origemInterrompida_ = etapa ? etapa->tabelaOrigem : QString();
        linha_.Limpar();
        return;
    }
    if (etapa) {
        const Situacao s = Desfecho();
        if (s == Situacao::Recusada && !linha_.recusaEscrita)
            Perda("recusada", etapa->tabelaDestino, linha_.motivoRecusa);
        if (s != Situacao::Nenhuma) {
            Somar(etapa->contagem, s);
        } else {
            // Nothing of its own was written and nothing said why: it did not arrive all the same.
            ++etapa->contagem.deixadasDeFora;
            Perda("deixada de fora", {}, "nada foi gravado para ela");
        }
    }
    linha_.Limpar();
}

void TRelatorio::Perda(const QString& situacao, const QString& tabelaDestino, const QString& motivo,
                       const QString* fora) {
    const EtapaInfo* etapa = EtapaAtual();
    const QStringList campos{etapa ? NoCampo(etapa->nome) : QString(),
                             etapa ? NoCampo(etapa->tabelaOrigem) : QString(),
                             NoCampo(fora ? *fora : ChaveDaLinha()),
                             situacao,
                             NoCampo(tabelaDestino.isEmpty() && etapa ? etapa->tabelaDestino : tabelaDestino),
                             UmaLinha(motivo)};
    pendentes_ += campos.join('\t').toUtf8() + '\n';
}

// --- a text stored otherwise than read ----------------------------------------------------------

void TRelatorio::TextoAlterado(const QString& situacao, const QString& tabela, const QString& motivo) {
    if (!Aberto()) return;
    Perda(situacao, tabela, motivo);
}

// -------------------------------------------------------------------------------------------------

void TRelatorio::Recusa(const QString& tabela, const QString& chave, const QString& mensagem) {
    if (!Aberto()) return;
    TabelaInfo& t = Tabela(tabela);
    ++t.recusadas;
    t.mudou = true;
    const EtapaInfo* etapa = EtapaAtual();
    if (linha_.ativa && etapa && tabela == etapa->tabelaDestino && !linha_.recusadaPropria) {
        // The row's own refusal: written when the row ends, unless it fails in the end.
        linha_.recusadaPropria = true;
        linha_.motivoRecusa = mensagem;
        return;
    }
    if (linha_.ativa) {
        Perda("recusada", tabela, mensagem);
        return;
    }
    // Outside any row only the destination's key is known.
    const QString noDestino = QString("(no destino: %1)").arg(chave);
    Perda("recusada", tabela, mensagem, &noDestino);
}

void TRelatorio::RowWritten(const QString& table, TWriteKind kind, const QString& key) {
    if (!Aberto()) return;
    TabelaInfo& t = Tabela(table);
    if (kind == TWriteKind::Update)
        ++t.atualizadas;
    else
        ++t.inseridas;
    t.mudou = true;
    if (!linha_.ativa) return;
    if (linha_.gravadas.size() < kGravadasMaximo && !compartilhadas_.contains(table))
        linha_.gravadas.emplace_back(table, key);
    if (const EtapaInfo* etapa = EtapaAtual(); etapa && table == etapa->tabelaDestino)
        linha_.gravouPropria = true;
}

TRelatorio::TabelaInfo& TRelatorio::Tabela(const QString& nome) {
    if (ultimaTabela_ < tabelas_.size() && tabelas_[ultimaTabela_].texto == nome)
        return tabelas_[ultimaTabela_];
    auto it = indiceTabela_.constFind(nome);
    if (it != indiceTabela_.constEnd()) {
        ultimaTabela_ = *it;
        return tabelas_[*it];
    }
    // Kept in the order of their names: a new table is rare, its counts are written at every commit.
    TabelaInfo nova;
    nova.nome = nome.toUtf8();
    nova.texto = nome;
    auto lugar = std::lower_bound(tabelas_.begin(), tabelas_.end(), nova,
                                  [](const TabelaInfo& a, const TabelaInfo& b) { return a.nome < b.nome; });
    lugar = tabelas_.insert(lugar, std::move(nova));
    IndexarTabelas();
    return *lugar;
}

void TRelatorio::IndexarTabelas() {
    indiceTabela_.clear();
    for (size_t i = 0; i < tabelas_.size(); ++i)
        indiceTabela_.insert(QString::fromUtf8(tabelas_[i].nome), i);
}

bool TRelatorio::Escrever(const char* dados, qint64 tamanho, qint64 onde) {
    bool cheio = false;
    if (DiscoDeTeste) {
        const qint64 novos = std::max<qint64>(0, onde + tamanho - std::max(fimDoArquivo_, onde));
        const qint64 aceitos = std::clamp<qint64>(DiscoDeTeste(caminho_, novos), 0, novos);
        cheio = aceitos < novos;
        tamanho -= novos - aceitos;
    }
    // Straight to the system, at its place: nothing waits in a buffer of the program's own.
    while (tamanho > 0) {
        const ssize_t escrito = ::pwrite(fd_, dados, static_cast<size_t>(tamanho), onde);
        if (escrito < 0 && errno == EINTR) continue;
        if (escrito <= 0) {
            motivo_ = Sistema(escrito < 0 ? errno : ENOSPC);
            return false;
        }
        dados += escrito;
        tamanho -= escrito;
        onde += escrito;
        fimDoArquivo_ = std::max(fimDoArquivo_, onde);
    }
    if (cheio) motivo_ = Sistema(ENOSPC);
    return !cheio;
}

void TRelatorio::GravarPerdas() {
    // Once the system refused a write, every later one fails as well: the job must end, whatever
    // guard took the first failure for a row's own.
    if (gravacaoRecusada_) Falha("linhas");
    if (pendentes_.isEmpty()) return;
    if (!Escrever(pendentes_.constData(), pendentes_.size(), fimDasPerdas_)) {
        // Never a line cut short at the file's end; the lines wait in memory for the final version.
        if (::ftruncate(fd_, fimDasPerdas_) == 0) fimDoArquivo_ = std::min(fimDoArquivo_, fimDasPerdas_);
        gravacaoRecusada_ = true;
        Falha("linhas");
    }
    fimDasPerdas_ += pendentes_.size();
    pendentes_.clear();
}

bool TRelatorio::GravarSala(const std::vector<Contagem>& contagens, const QString& fim, bool final) {
    std::string& bloco = bloco_;
    bloco.clear();
    Contagens(bloco, contagens, final);
    bloco += "\nfim da tarefa: ";
    // While the job works (an empty `fim`) the end is always the same: made once.
    if (fim.isEmpty()) {
        if (fimEmAndamento_.empty())
            fimEmAndamento_ =
                QString("em andamento (contagens até o último ponto de confirmação)").toUtf8().toStdString();
        bloco += fimEmAndamento_;
    } else {
        bloco += NoCampo(fim).toUtf8().toStdString();
    }
    bloco += '\n';
    // What would not fit is cut at a whole line; the room's last byte ends its line.
    if (static_cast<qint64>(bloco.size()) > kSala - 1) {
        const std::string corte = "(continua na versão final)\n";
        const size_t fimDaLinha = bloco.rfind('\n', kSala - 2 - corte.size());
        bloco.resize(fimDaLinha + 1);
        bloco += corte;
    }
    const qint64 usado = static_cast<qint64>(bloco.size());
    // Blanks over what the last counts took beyond these: the room holds one block only.
    if (usado < usadoDaSala_) bloco.append(static_cast<size_t>(usadoDaSala_ - usado), ' ');
    if (!Escrever(bloco.data(), static_cast<qint64>(bloco.size()), inicioDaSala_)) return false;
    usadoDaSala_ = usado;
    return true;
}

std::vector<TRelatorio::Contagem> TRelatorio::ContagensAtuais() const {
    std::vector<Contagem> contagens;
    contagens.reserve(etapas_.size());
    for (const EtapaInfo& e : etapas_)
        contagens.push_back(e.contagem);
    return contagens;
}

void TRelatorio::Committing() {
    if (!Aberto()) return;
    // What the commit keeps of the row under way counts as the row would if it ended now: a
    // customer is committed several times within its own row.
    const Situacao s = Desfecho();
    if (linha_.ativa && s == Situacao::Recusada && !linha_.recusaEscrita) {
        Perda("recusada", EtapaAtual() ? EtapaAtual()->tabelaDestino : QString(), linha_.motivoRecusa);
        linha_.recusaEscrita = true;
    }
    GravarPerdas();
    confirmado_.etapas.resize(etapas_.size());
    for (size_t i = 0; i < etapas_.size(); ++i)
        confirmado_.etapas[i] = etapas_[i].contagem;
    if (linha_.ativa && atual_ < confirmado_.etapas.size()) Somar(confirmado_.etapas[atual_], s);
    for (TabelaInfo& t : tabelas_) {
        t.confirmada = true;
        t.confirmadas[0] = t.inseridas;
        t.confirmadas[1] = t.atualizadas;
        t.confirmadas[2] = t.recusadas;
    }
    confirmado_.fimDasPerdas = fimDasPerdas_;
    if (!GravarSala(confirmado_.etapas, {})) {
        gravacaoRecusada_ = true;
        Falha("contagens");
    }
    if (sincronizar_ && ::fdatasync(fd_) != 0) {
        motivo_ = Sistema(errno);
        gravacaoRecusada_ = true;
        Falha("contagens");
    }
}

QByteArray TRelatorio::Cabecalho(const QString& fim) const {
    auto arquivo = [](const QString& caminho) { return NoCampo(QDir::toNativeSeparators(caminho)); };
    QStringList linhas{
        "Relatório de importação " + arquivo(tarefa_.origem) + " → " + arquivo(tarefa_.destino),
        "programa: " + arquivo(tarefa_.programa),
        NoCampo(QString("tarefa: %1 (%2)").arg(tarefa_.legenda, tarefa_.nome)),
        "início: " + Momento(inicio_),
        "fim: " + fim,
        "origem: " + arquivo(tarefa_.origem),
        "destino: " + arquivo(tarefa_.destino),
        "etapas marcadas: " + (tarefa_.etapas.isEmpty() ? QString("nenhuma (comando avulso)")
                                                        : NoCampo(tarefa_.etapas.join(", "))),
    };
    for (const QString& aviso : avisos_)
        linhas << "aviso: " + UmaLinha(aviso);
    return (linhas.join('\n') + '\n').toUtf8();
}

void TRelatorio::Contagens(std::string& out, const std::vector<Contagem>& contagens, bool final) {
    // Built at every commit point (several per customer): appended as bytes, without a text or an
    // allocation of its own per number.
    auto numero = [&out](qint64 n) {
        char digitos[24];
        out.append(digitos, std::to_chars(digitos, digitos + sizeof digitos, n).ptr);
    };
    out += kCabecalhoEtapas;
    for (size_t i = 0; i < etapas_.size(); ++i) {
        const EtapaInfo& e = etapas_[i];
        const Contagem c = i < contagens.size() ? contagens[i] : Contagem{};
        out.append(e.inicioDaLinha.constData(), static_cast<size_t>(e.inicioDaLinha.size()));
        if (e.naTabela < 0)
            out += '?';
        else
            numero(e.naTabela);
        for (qint64 n :
             {e.lidas, c.migradas, c.jaNoDestino, c.recusadas, c.comFalha, c.deixadasDeFora,
              e.lidas - c.migradas - c.jaNoDestino - c.recusadas - c.comFalha - c.deixadasDeFora}) {
            out += '\t';
            numero(n);
        }
        // Whole hundredths, formatted as an integer is: cheaper than a double's digits.
        const double s = e.estado == Estado::EmAndamento && i == atual_ ? SegundosDaEtapa() : e.segundos;
        const qint64 centesimos = std::llround(s * 100);
        out += '\t';
        numero(centesimos / 100);
        out += '.';
        out += static_cast<char>('0' + centesimos % 100 / 10);
        out += static_cast<char>('0' + centesimos % 10);
        out += '\t';
        switch (e.estado) {
        case Estado::NaoIniciada:
            out += final ? "não executada" : "não iniciada";
            break;
        case Estado::EmAndamento:
            out += final ? "interrompida" : "em andamento";
            break;
        case Estado::Concluida:
            out += i == atual_ && final && tarefaInterrompida_ ? "interrompida" : "concluída";
            break;
        }
        out += '\n';
    }
    out += '\n';
    out += kCabecalhoTabelas;
    for (TabelaInfo& t : tabelas_) { // by name; a line made again only when its counts changed
        if (t.mudou) {
            t.linha.assign(t.nome.constData(), static_cast<size_t>(t.nome.size()));
            for (qint64 n : {t.inseridas, t.atualizadas, t.recusadas}) {
                char digitos[24];
                t.linha += '\t';
                t.linha.append(digitos, std::to_chars(digitos, digitos + sizeof digitos, n).ptr);
            }
            t.linha += '\n';
            t.mudou = false;
        }
        out += t.linha;
    }
}

QString TRelatorio::VersaoFinal(const QByteArray& inicio, const QByteArray& fim) {
    // Written beside the report, checked whole, and only then put in its place: until that moment
    // the report keeps what it held.
    const QString novo = caminho_ + ".novo";
    const QByteArray nome = QFile::encodeName(novo);
    const int fd = ::open(nome.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return Sistema(errno);
    qint64 escrito = 0;
    auto escrever = [&](const char* dados, qint64 tamanho) {
        if (DiscoDeTeste && DiscoDeTeste(novo, tamanho) < tamanho) {
            errno = ENOSPC;
            return false;
        }
        while (tamanho > 0) {
            const ssize_t n = ::write(fd, dados, static_cast<size_t>(tamanho));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            dados += n;
            tamanho -= n;
            escrito += n;
        }
        return true;
    };
    QString erro;
    bool ok = escrever(inicio.constData(), inicio.size());
    // The lines of the rows that did not arrive, as written while the job worked, then those that
    // still waited.
    QByteArray parte;
    for (qint64 onde = inicioDasPerdas_; ok && onde < fimDasPerdas_;) {
        parte.resize(static_cast<qsizetype>(std::min<qint64>(fimDasPerdas_ - onde, 1 << 20)));
        const ssize_t lido = ::pread(fd_, parte.data(), static_cast<size_t>(parte.size()), onde);
        if (lido < 0 && errno == EINTR) continue;
        if (lido <= 0) {
            erro = "ao ler as linhas: " + Sistema(lido < 0 ? errno : EIO);
            ok = false;
            break;
        }
        ok = escrever(parte.constData(), lido);
        onde += lido;
    }
    ok = ok && escrever(pendentes_.constData(), pendentes_.size()) && escrever(fim.constData(), fim.size());
    if (!ok && erro.isEmpty()) erro = Sistema(errno ? errno : ENOSPC);
    const qint64 esperado = escrito;
    struct stat st {};
    if (ok && ::fdatasync(fd) != 0) {
        erro = Sistema(errno);
        ok = false;
    }
    if (ok && (::fstat(fd, &st) != 0 || st.st_size != esperado)) {
        erro = QString("a versão final tem %1 bytes em vez de %2").arg(qint64(st.st_size)).arg(esperado);
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        erro = Sistema(errno);
        ok = false;
    }
    if (ok && ::rename(nome.constData(), QFile::encodeName(caminho_).constData()) != 0) {
        erro = Sistema(errno);
        ok = false;
    }
    if (!ok) ::unlink(nome.constData());
    return erro;
}

void TRelatorio::Finalizar(const QStringList& fim) {
    FecharEtapa();
    QStringList linhasFim;
    for (const QString& l : fim + notas_)
        linhasFim << UmaLinha(l);
    std::string contagens;
    Contagens(contagens, ContagensAtuais(), true);
    const QDateTime agora = QDateTime::currentDateTime();
    const QString duracao = QString::number(SegundosDesde(inicioRelogio_), 'f', 2);
    const QByteArray texto = Cabecalho(Momento(agora) + " (duração: " + duracao + " s)") + '\n' +
                             QByteArray::fromStdString(contagens) + '\n' + kCabecalhoPerdas;
    const QString erro = VersaoFinal(texto, ("\nfim da tarefa: " + linhasFim.join('\n') + '\n').toUtf8());
    if (erro.isEmpty()) {
        Fechar();
        return;
    }
    // The report keeps what it held; its counts and end are brought up to date in their room.
    const qsizetype faltam = pendentes_.count('\n');
    linhasFim << "(o relatório não pôde ser concluído: " + erro +
                     (faltam > 0 ? QString("; faltam nele %1 linhas de linhas que não chegaram").arg(faltam)
                                 : QString()) +
                     ")";
    const bool sala = GravarSala(ContagensAtuais(), linhasFim.join(" / "), true);
    Fechar();
    throw Exception(QString("Falha ao gravar a versão final do relatório %1: %2. %3")
                        .arg(QDir::toNativeSeparators(caminho_), erro,
                             sala ? QString("Ele guarda as contagens e as linhas gravadas até aqui.")
                                  : "Ele guarda o que foi gravado até o último ponto de confirmação."));
}

std::vector<std::pair<QString, qint64>> TRelatorio::FalhasPorOrigem() const {
    std::vector<std::pair<QString, qint64>> falhas;
    for (const EtapaInfo& e : etapas_) {
        // The row an error ended is named by the error's own box.
        const qint64 n = e.contagem.comFalha - (interrompida_ && e.nome == etapaInterrompida_ ? 1 : 0);
        if (n <= 0) continue;
        auto t = std::find_if(falhas.begin(), falhas.end(),
                              [&](const auto& f) { return f.first == e.tabelaOrigem; });
        if (t == falhas.end())
            falhas.emplace_back(e.tabelaOrigem, n);
        else
            t->second += n;
    }
    return falhas;
}

void TRelatorio::Concluir() {
    if (!Aberto()) return;
    Finalizar({"concluída"});
}

void TRelatorio::Falhar(const QString& mensagem) {
    if (!Aberto()) return;
    tarefaInterrompida_ = true;
    QStringList fim{"interrompida por erro", "erro: " + mensagem};
    if (interrompida_) {
        fim << "etapa: " + etapaInterrompida_;
        fim << QString("linha de origem em curso: %1 %2").arg(origemInterrompida_, interrompida_->chave);
        fim << "já gravado no destino para ela (remover ou completar à mão): " +
                   (interrompida_->gravadas.empty() ? QString("nada") : interrompida_->Gravadas());
        // Its line, with the error and what it left, among the other rows that did not arrive.
        const size_t etapa = atual_;
        linha_ = *interrompida_;
        linha_.situacao = Situacao::Nenhuma;
        ComFalha("erro: " + mensagem);
        linha_.Limpar();
        atual_ = etapa;
    } else {
        if (const EtapaInfo* etapa = EtapaAtual()) fim << "etapa: " + etapa->nome;
        fim << "linha de origem em curso: nenhuma";
    }
    Finalizar(fim);
}

void TRelatorio::Interromper(const QString& linhaDeParada) {
    if (!Aberto()) return;
    tarefaInterrompida_ = true;
    // What the destination rolled back is not in the report either.
    pendentes_.clear();
    // The final version takes only the lines up to the commit point, whatever the file keeps.
    if (!gravacaoRecusada_ && ::ftruncate(fd_, confirmado_.fimDasPerdas) == 0)
        fimDoArquivo_ = std::min(fimDoArquivo_, confirmado_.fimDasPerdas);
    fimDasPerdas_ = std::min(fimDasPerdas_, confirmado_.fimDasPerdas);
    for (size_t i = 0; i < etapas_.size(); ++i)
        etapas_[i].contagem = i < confirmado_.etapas.size() ? confirmado_.etapas[i] : Contagem{};
    // Tables first written after the last commit point go; the others take back its counts.
    std::erase_if(tabelas_, [](const TabelaInfo& t) { return !t.confirmada; });
    for (TabelaInfo& t : tabelas_) {
        t.inseridas = t.confirmadas[0];
        t.atualizadas = t.confirmadas[1];
        t.recusadas = t.confirmadas[2];
        t.mudou = true;
    }
    IndexarTabelas();
    linha_.Limpar();
    Finalizar({"interrompida por sinal", linhaDeParada});
}

void TRelatorio::NaoIniciada(const QStringList& achados) {
    if (!Aberto()) return;
    QStringList fim{
        "não iniciada: a verificação dos arquivos encontrou o que impede a tarefa; nada foi gravado"};
    for (const QString& a : achados)
        fim << "impede: " + a;
    Finalizar(fim);
}
