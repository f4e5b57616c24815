// Step 6: every open entry of the legacy current account becomes a receivable of its customer with
// one instalment. Also the defaults of both new rows and the per-customer document number.
#include "Padroes.h"
#include "Text.h"
#include "uImportacao.h"

#include <QHash>
#include <QSet>
#include <exception>
#include <optional>

namespace {

// What an entry's type makes of it.
struct TipoLancamento {
    int tipo;                // LAN_TIPO_DEBITO
    int tipoDocumento;       // CRE_CODIGO_TIPODOCUMENTO
    const char* campoNumero; // the source column that holds its document number
    const char* observacao;  // PCR_OBSERVACAO
};

constexpr TipoLancamento kTiposLancamento[] = {
    {1, 6, "LAN_CODIGO_VENDA", "VENDA"},
    {2, 34, "LAN_CODIGO", "DEBITO MANUAL"},
    {3, 31, "LAN_CODIGO", "JUROS REF. PAGTO N/DATA"},
    {4, 33, "LAN_CODIGO", "NOTA DE CRÉDITO REF. PAGTO N/DATA"},
};

const TipoLancamento& TipoDe(int tipo) {
    for (const TipoLancamento& t : kTiposLancamento)
        if (t.tipo == tipo) return t;
    throw Exception("Lançamento sem Tipo - INVÁLIDO");
}

constexpr int64_t kUnidadesPorDia = 864000000; // ten-thousandths of a second in a day

// Due date minus emission date in whole days, cut toward zero. Counted in whole units of time so
// that two dates with the same time of day are always a whole number of days apart.
int64_t Prazo(TDateTime vencimento, TDateTime emissao) {
    int64_t diferenca = (DatePart(vencimento) - DatePart(emissao)) * kUnidadesPorDia +
                        (TimeOfDayUnits(vencimento) - TimeOfDayUnits(emissao));
    return diferenca / kUnidadesPorDia;
}

// The full value of the entry, not its open balance: never negative, but for a credit note,
// which is never positive.
TCurrency ValorLancamento(TCurrency valor, int tipo) {
    if (valor.units < 0) valor = -valor;
    return tipo == 4 ? -valor : valor;
}

// A row left half-filled by a failure is cancelled, so that nothing posts it later.
template <typename Fill>
void Preencher(TClientDataSet& cds, Fill fill) {
    try {
        fill();
    } catch (...) {
        cds.Cancel();
        throw;
    }
}

// An entry's receivable and instalment are posted first and applied together. When a failure
// ends the run in between, what they posted but did not write is dropped: a later run writes the
// entry again from the source, and a change log must not send it a second time.
class DescarteSeFalhar {
public:
    DescarteSeFalhar(TClientDataSet& conta, TClientDataSet& parcela) : conta_(conta), parcela_(parcela) {}
    DescarteSeFalhar(const DescarteSeFalhar&) = delete;
    DescarteSeFalhar& operator=(const DescarteSeFalhar&) = delete;
    ~DescarteSeFalhar() {
        if (std::uncaught_exceptions() == excecoes_) return;
        try {
            conta_.CancelUpdates();
            parcela_.CancelUpdates();
        } catch (...) {
            // the failure on its way out is the one to report
        }
    }

private:
    TClientDataSet& conta_;
    TClientDataSet& parcela_;
    const int excecoes_ = std::uncaught_exceptions();
};

// An amount as money is written: at least two decimals (76.60, 0.005).
QString Reais(TCurrency valor) {
    QString texto = valor.ToString();
    const qsizetype ponto = texto.indexOf('.');
    if (ponto < 0) return texto + ".00";
    return texto.size() - ponto < 3 ? texto + '0' : texto;
}

// The receivables the program loaded (CRE_GERADO_POR_CARGA), read once per pass by customer,
// establishment, document type, emission day and value: each legacy entry found takes one of
// them, so entries alike (the instalments of one sale) are each recognized once. Whether each has
// its instalment is read with them: one left without it is completed.
class ContasNoDestino {
public:
    struct Conta {
        int chave;
        bool temParcela;
    };
    explicit ContasNoDestino(TIBQuery& q) {
        q.Close();
        q.SetSQL(
            "SELECT CRE_PK_CONTAARECEBER, CRE_CODIGO_CLIENTE, CRE_CODIGO_EMPRESA, CRE_CODIGO_TIPODOCUMENTO, "
            "CRE_DT_EMISSAO, CRE_VLR_TOTAL_PARCELAS, CRE_GERADO_POR_CARGA FROM SCA_CONTAARECEBER "
            "ORDER BY CRE_PK_CONTAARECEBER");
        q.Open();
        auto f = [&](const char* coluna) -> TField& { return q.FieldByName(coluna); };
        for (q.First(); !q.Eof(); q.Next()) {
            // A flag of letters, or a BOOLEAN read as 1.
            const QString carga = Trim(f("CRE_GERADO_POR_CARGA").AsString());
            if (carga != "S" && carga != "1") continue;
            contas_[Chave(f("CRE_CODIGO_CLIENTE").AsInteger(), f("CRE_CODIGO_EMPRESA").AsInteger(),
                          f("CRE_CODIGO_TIPODOCUMENTO").AsInteger(), f("CRE_DT_EMISSAO").AsDateTime(),
                          f("CRE_VLR_TOTAL_PARCELAS").AsCurrency())]
                .push_back({f("CRE_PK_CONTAARECEBER").AsInteger(), false});
        }
        q.Close();
        if (contas_.isEmpty()) return;
        QSet<int> comParcela;
        q.SetSQL("SELECT DISTINCT PCR_CODIGO_CONTAARECEBER FROM SCA_PARCELACONTAARECEBER");
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            comParcela.insert(q.FieldByName("PCR_CODIGO_CONTAARECEBER").AsInteger());
        q.Close();
        for (std::vector<Conta>& contas : contas_)
            for (Conta& c : contas)
                c.temParcela = comParcela.contains(c.chave);
    }
    std::optional<Conta> Tomar(int cliente, int empresa, int tipo, TDateTime emissao, TCurrency valor) {
        if (contas_.isEmpty()) return std::nullopt;
        const auto achado = contas_.find(Chave(cliente, empresa, tipo, emissao, valor));
        if (achado == contas_.end() || achado->empty()) return std::nullopt;
        const Conta c = achado->front();
        achado->erase(achado->begin());
        return c;
    }

private:
    static QString Chave(int cliente, int empresa, int tipo, TDateTime emissao, TCurrency valor) {
        return QString("%1|%2|%3|%4|%5")
            .arg(cliente)
            .arg(empresa)
            .arg(tipo)
            .arg(DatePart(emissao))
            .arg(valor.units);
    }
    QHash<QString, std::vector<Conta>> contas_;
};

} // namespace

void Tfrm_Importacao::MigrarContaCorrente() {
    TClientDataSet& origem = CDS_ORIGEM_CCO;
    origem.Open();
    if (origem.IsEmpty()) return;
    ContasNoDestino existentes(QR_DEST);
    CDS_CRE.Open();
    CDS_PCR.Open();
    auto campo = [&](const char* name) -> TField& { return origem.FieldByName(name); };
    auto cre = [&](const char* name) -> TField& { return CDS_CRE.FieldByName(name); };
    auto pcr = [&](const char* name) -> TField& { return CDS_PCR.FieldByName(name); };

    origem.First();
    while (!origem.Eof()) {
        const QString codigoCliente = campo("LAN_CODIGO_CLIEN").AsString();
        const QString estabelecimento = campo("LAN_CODIGO_ESTAB").AsString();
        auto linha = Tarefa.Linha([codigo = campo("LAN_CODIGO").AsString(), codigoCliente, estabelecimento] {
            return QString("%1 (cliente %2, estabelecimento %3)")
                .arg(Trim(codigo), Trim(codigoCliente), Trim(estabelecimento));
        });
        application_.ProcessMessages();
        // An entry with a payment date is taken as paid, even with part of its value still open.
        if (campo("LAN_DATA_PAGO").AsDateTime().value > 0) {
            const TCurrency aberto =
                campo("LAN_VALOR_LANC").AsCurrency() - campo("LAN_VALOR_PAGO").AsCurrency();
            const TDateParts pago = DecodeDate(campo("LAN_DATA_PAGO").AsDateTime());
            linha.DeixadaDeFora(
                QString("lançamento com data de pagamento (%1/%2/%3), mas com R$ %4 em aberto: "
                        "tomado como pago")
                    .arg(pago.day, 2, 10, QChar('0'))
                    .arg(pago.month, 2, 10, QChar('0'))
                    .arg(pago.year, 4, 10, QChar('0'))
                    .arg(Reais(aberto)));
            origem.Next();
            continue;
        }

        // A code that cannot be read fails this entry alone.
        const QString numeroVenda = campo("LAN_CODIGO_VENDA").AsString();
        QString motivo;
        std::optional<int> cliente, empresa, venda;
        bool legivel = (cliente = CodigoLegado(campo("LAN_CODIGO_CLIEN"), "cliente", motivo)) &&
                       (empresa = CodigoLegado(campo("LAN_CODIGO_ESTAB"), "estabelecimento", motivo));
        // A sale number that is blank makes no sale look-up.
        if (legivel && !Trim(numeroVenda).isEmpty())
            legivel =
                (venda = CodigoLegado(campo("LAN_CODIGO_VENDA"), "número da venda", motivo)).has_value();
        if (!legivel) {
            linha.ComFalha(motivo);
            origem.Next();
            continue;
        }

        // Only entries of their own customer in the destination.
        const TClienteResolvido dono = ClienteDoDestino(codigoCliente, *cliente);
        if (!dono.codigo) {
            linha.DeixadaDeFora(dono.motivo);
            origem.Next();
            continue;
        }

        // The sale is the one of that number issued on the entry's day (stored at midnight): in
        // its own establishment when this run met it, never one of another legacy number.
        const TDateTime emissao = campo("LAN_DATA_EMISSAO").AsDateTime();
        const TDateTime dia = FromDayAndTime(DatePart(emissao), 0);
        int saida = 0;
        if (venda) {
            if (const TVendasDaTarefa::Venda* doNumero = VendasDaTarefa.Vendas(*empresa, *venda)) {
                const TVendasDaTarefa::Dia* daVenda = TVendasDaTarefa::DoDia(*doNumero, dia, true);
                // Named by the number of a sale that reduces to another's: not the other's entry.
                if (doNumero->numero != Trim(numeroVenda) &&
                    VendasDaTarefa.EhReduzida(*empresa, numeroVenda)) {
                    linha.DeixadaDeFora(QString("a venda %1 reduz-se à venda %2 do estabelecimento %3")
                                            .arg(Trim(numeroVenda), doNumero->numero, Trim(estabelecimento)));
                    origem.Next();
                    continue;
                }
                if (daVenda && daVenda->falhou) {
                    linha.DeixadaDeFora(QString("venda %1 (estabelecimento %2) com falha: %3")
                                            .arg(Trim(numeroVenda), Trim(estabelecimento), daVenda->motivo));
                    origem.Next();
                    continue;
                }
                if (daVenda && daVenda->cabecalho && daVenda->emissao == dia)
                    saida = daVenda->cabecalho->chave;
            } else if (const QString* falha = VendasDaTarefa.FalhaDe(estabelecimento, numeroVenda)) {
                linha.DeixadaDeFora(QString("venda %1 (estabelecimento %2) com falha: %3")
                                        .arg(Trim(numeroVenda), Trim(estabelecimento), *falha));
                origem.Next();
                continue;
            } else if (const TTableIndex::Row* achada =
                           IDX_SAIDA_NUMERO_EMISSAO.Find({int64_t{*venda}, dia})) {
                const int chave = IDX_SAIDA_NUMERO_EMISSAO.Integer(*achada, 0);
                if (!VendasDaTarefa.DaTarefa(chave)) saida = chave;
            }
        }

        const int tipo = campo("LAN_TIPO_DEBITO").AsInteger();
        const TipoLancamento& t = TipoDe(tipo);
        const TCurrency valor = ValorLancamento(campo("LAN_VALOR_LANC").AsCurrency(), tipo);
        const TDateTime vencimento = campo("LAN_DATA_VENCTO").AsDateTime();
        auto preencherParcela = [&](int conta) {
            CDS_PCR.Insert();
            Preencher(CDS_PCR, [&] {
                pcr("PCR_PK_PARCELACONTAARECEBER").SetAsInteger(ProximoCodigo("GEN_PCR_PK_PARCELACR"));
                pcr("PCR_CODIGO_CONTAARECEBER").SetAsInteger(conta);
                pcr("PCR_CODIGO_BANCO").SetAsInteger(1);
                pcr("PCR_PARCELA").SetAsString(Trim(campo("LAN_PARCELA").AsString()));
                pcr("PCR_PRAZO").SetAsInteger(Prazo(vencimento, emissao));
                pcr("PCR_DT_VENCTO").SetAsDateTime(vencimento);
                pcr("PCR_DT_PRORROGACAO").SetAsDateTime(vencimento);
                pcr("PCR_VLR_PARCELA").SetAsCurrency(valor);
                pcr("PCR_VLR_SALDO").SetAsCurrency(valor);
                pcr("PCR_OBSERVACAO").SetAsString(t.observacao);
                pcr("PCR_HR_INCLUSAO").SetAsDateTime(Time());
                CDS_PCR.Post();
            });
        };
        // A receivable an earlier run loaded: of its customer, establishment, type, day and value.
        // One an error left without its instalment gets it now.
        if (const auto ja =
                existentes.Tomar(*dono.codigo, *empresa, t.tipoDocumento, emissao, valor.CutTo(2))) {
            if (ja->temParcela) {
                linha.JaNoDestino(
                    QString("conta a receber já no destino (CRE_PK_CONTAARECEBER %1)").arg(ja->chave));
            } else {
                DescarteSeFalhar descarte(CDS_CRE, CDS_PCR);
                preencherParcela(ja->chave);
                CDS_PCR.ApplyUpdates(0);
                linha.JaNoDestino(
                    QString("conta a receber já no destino (CRE_PK_CONTAARECEBER %1); sua parcela, "
                            "que faltava, foi gravada")
                        .arg(ja->chave));
            }
            origem.Next();
            continue;
        }
        const QString documento = DocumentoUnico(campo(t.campoNumero).AsString());

        DescarteSeFalhar descarte(CDS_CRE, CDS_PCR);
        CDS_CRE.Insert();
        Preencher(CDS_CRE, [&] {
            cre("CRE_PK_CONTAARECEBER").SetAsInteger(ProximoCodigo("GEN_CRE_PK_CONTAARECEBER"));
            cre("CRE_CODIGO_EMPRESA_MASTER").SetAsInteger(1);
            cre("CRE_CODIGO_EMPRESA").SetAsInteger(*empresa);
            cre("CRE_CODIGO_CLIENTE").SetAsInteger(*dono.codigo);
            cre("CRE_CODIGO_TIPODOCUMENTO").SetAsInteger(t.tipoDocumento);
            cre("CRE_NR_DOCUMENTO").SetAsString(documento);
            cre("CRE_DT_EMISSAO").SetAsDateTime(emissao);
            cre("CRE_QTD_PARCELAS").SetAsInteger(1);
            cre("CRE_VLR_TOTAL_PARCELAS").SetAsCurrency(valor);
            cre("CRE_VLR_SALDO").SetAsCurrency(valor);
            cre("CRE_HR_INCLUSAO").SetAsDateTime(Time());
            if (saida > 0) cre("CRE_NR_SAIDA").SetAsInteger(saida);
            CDS_CRE.Post();
        });
        preencherParcela(cre("CRE_PK_CONTAARECEBER").AsInteger());

        // The receivable goes first. An instalment whose receivable was refused would belong to
        // no receivable: it is dropped and counted with the refusals.
        if (CDS_CRE.ApplyUpdates(0) > 0) {
            const QString chave = pcr("PCR_PK_PARCELACONTAARECEBER").AsString();
            const QString conta = cre("CRE_PK_CONTAARECEBER").AsString();
            CDS_PCR.CancelUpdates();
            Recusas.Record(CDS_PCR.TableName(), chave,
                           QString("parcela não gravada: a conta a receber %1 foi recusada").arg(conta));
        } else {
            // The instalment belongs to the receivable under the key the destination stored, which
            // a trigger of its own may have drawn anew.
            const int conta = cre("CRE_PK_CONTAARECEBER").AsInteger();
            if (pcr("PCR_CODIGO_CONTAARECEBER").AsInteger() != conta) {
                CDS_PCR.Edit();
                pcr("PCR_CODIGO_CONTAARECEBER").SetAsInteger(conta);
                CDS_PCR.Post();
            }
            CDS_PCR.ApplyUpdates(0);
        }

        if (PassouDoLimite(CDS_CRE)) { // the instalments go with their receivables
            Reabrir(CDS_CRE);
            Reabrir(CDS_PCR);
        }
        origem.Next();
    }
    TR_DESTINO.CommitRetaining();
}

void Tfrm_Importacao::CDS_CRENewRecord(TDataSet&) {
    auto cre = [&](const char* name) -> TField& { return CDS_CRE.FieldByName(name); };
    cre("CRE_CODIGO_EMPRESA_MASTER").SetAsInteger(1);
    cre("CRE_PK_CONTAARECEBER").SetAsInteger(ProximoCodigo("GEN_CRE_PK_CONTAARECEBER"));
    cre("CRE_QTD_PARCELAS").SetAsInteger(0);
    cre("CRE_VLR_TOTAL_PARCELAS").SetAsCurrency({});
    cre("CRE_VLR_SALDO").SetAsCurrency({});
    cre("CRE_DT_INCLUSAO").SetAsDateTime(Date());
    cre("CRE_HR_INCLUSAO").SetAsDateTime(Time());
    cre("CRE_CODIGO_USUARIO_INC").SetAsInteger(0);
    cre("CRE_LOCAL_DIGITACAO").SetAsString("DC");
    cre("CRE_GERADO_POR_CARGA").SetAsString("S");
    cre("CRE_RECEITA_FIXA").SetAsString("N");
    cre("CRE_CONTABILIZA").SetAsString("N");
    cre("CRE_PAGTO_ENTRADA_VENDA").SetAsString("N");
    cre("CRE_GERADO_PELO_CONTRATO").SetAsString("N");
    cre("CRE_VENDA_PERDIDA").SetAsString("N");
    cre("CRE_GERACAO_AUTOMATICA_LOCACAO").SetAsString("N");
}

void Tfrm_Importacao::CDS_PCRNewRecord(TDataSet&) {
    auto pcr = [&](const char* name) -> TField& { return CDS_PCR.FieldByName(name); };
    pcr("PCR_PK_PARCELACONTAARECEBER").SetAsInteger(ProximoCodigo("GEN_PCR_PK_PARCELACR"));
    pcr("PCR_VLR_PARCELA").SetAsCurrency({});
    pcr("PCR_VLR_SALDO").SetAsCurrency({});
    pcr("PCR_DT_INCLUSAO").SetAsDateTime(Date());
    pcr("PCR_HR_INCLUSAO").SetAsDateTime(Time());
    pcr("PCR_CODIGO_USUARIO_INC").SetAsInteger(0);
    pcr("PCR_SITUACAO").SetAsString("1");
    pcr("PCR_TIPOCOBRANCA").SetAsString("1");
    for (const char* zero :
         {"PCR_VLR_DESCONTO", "PCR_VLR_DESPESAFINANCEIRA", "PCR_VLR_MULTA", "PCR_VLR_MORADIA",
          "PCR_VLR_TARIFA", "PCR_VLR_PAGTO", "PCR_VLR_CORRECAO", "PCR_VLR_RESIDUO_PARC_ANTERIOR",
          "PCR_PERC_MULTA", "PCR_PERC_MORADIA", "PCR_VLR_INDICE_CORRECAO"})
        pcr(zero).SetAsCurrency({});
    for (const char* nao : {"PCR_ACEITE_BANCO", "PCR_PAGA_COMISSAO", "PCR_COBRANCA_RAPIDA",
                            "PCR_CHEQUE_DEVOLVIDO", "PCR_VENDA_PERDIDA", "PCR_COMISSAO_APROVADA",
                            "PCR_OCULTAR_TITULO_ARECEBER", "PCR_TITULO_DESCONTADO"})
        pcr(nao).SetAsString("N");
}

// The number is tried as it stands, then with "A" to "Z" in its first place; the search sees
// every receivable of the customer, those this run applied included.
QString Tfrm_Importacao::DocumentoUnico(const QString& number) {
    const int cliente = StrToInt(CDS_ORIGEM_CCO.FieldByName("LAN_CODIGO_CLIEN").AsString());
    auto emUso = [&](const QString& candidato) {
        return IDX_CONTAARECEBER_DOCUMENTO.Exists({int64_t(cliente), candidato});
    };
    if (!emUso(number)) return number;
    const QString resto = number.mid(1, 5);
    for (char16_t letra = u'A'; letra <= u'Z'; ++letra) {
        const QString candidato = QChar(letra) + resto;
        if (!emUso(candidato)) return candidato;
    }
    throw Exception(QString("Não há número de documento livre para o cliente %1: o número \"%2\" e as "
                            "variantes de \"%3\" a \"%4\" já estão em uso")
                        .arg(cliente)
                        .arg(number, QChar('A') + resto, QChar('Z') + resto));
}
