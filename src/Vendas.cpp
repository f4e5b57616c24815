// Step 5, first half: each legacy sale of its own customer in the destination becomes one header
// of SCA_SAIDA, unless an earlier run wrote it; its items and entries follow it by what became of
// it in this run.
#include "Padroes.h"
#include "Text.h"
#include "uImportacao.h"

#include <QCheckBox>
#include <QHash>
#include <optional>

namespace {
// The destination's document type of the down payment's legacy payment form.
std::optional<int> TipoDocEntrada(int formaPagamento) {
    switch (formaPagamento) {
    case 1:
        return 7;
    case 2:
        return 4;
    case 3:
        return 8;
    default:
        return std::nullopt;
    }
}

// A header an earlier run wrote, with what recognizes it as a legacy sale's.
struct CabecalhoNoDestino {
    int chave, vendedor, cliente;
    TCurrency liquido, bruto;
};

// The headers from the base day on, read once per pass: a sale is recognized in memory by its
// establishment, number and emission, the first header by key where there are several.
class CabecalhosNoDestino {
public:
    CabecalhosNoDestino(TIBQuery& q, TDateTime desde) {
        q.Close();
        q.SetSQL("SELECT SAI_PK_SAIDA, SAI_CODIGO_EMPRESA, SAI_NUMERO, SAI_DT_EMISSAO, "
                 "SAI_CODIGO_VENDEDOR_INTERNO, SAI_CODIGO_CLIENTE, SAI_VLR_TOTAL, SAI_VLR_PRODUTO "
                 "FROM SCA_SAIDA WHERE SAI_DT_EMISSAO >= ? ORDER BY SAI_PK_SAIDA",
                 {FromDayAndTime(DatePart(desde), 0)});
        q.Open();
        auto f = [&](const char* coluna) -> TField& { return q.FieldByName(coluna); };
        for (q.First(); !q.Eof(); q.Next()) {
            const QString chave = Chave(f("SAI_CODIGO_EMPRESA").AsInteger(), f("SAI_NUMERO").AsInteger(),
                                        f("SAI_DT_EMISSAO").AsDateTime());
            if (!porVenda_.contains(chave))
                porVenda_.insert(chave,
                                 {f("SAI_PK_SAIDA").AsInteger(), f("SAI_CODIGO_VENDEDOR_INTERNO").AsInteger(),
                                  f("SAI_CODIGO_CLIENTE").AsInteger(), f("SAI_VLR_TOTAL").AsCurrency(),
                                  f("SAI_VLR_PRODUTO").AsCurrency()});
        }
        q.Close();
    }
    const CabecalhoNoDestino* Find(int empresa, int numero, TDateTime emissao) const {
        if (porVenda_.isEmpty()) return nullptr;
        const auto achado = porVenda_.constFind(Chave(empresa, numero, emissao));
        return achado == porVenda_.constEnd() ? nullptr : &*achado;
    }

private:
    static QString Chave(int empresa, int numero, TDateTime emissao) {
        return QString("%1|%2|%3").arg(empresa).arg(numero).arg(emissao.value, 0, 'g', 17);
    }
    QHash<QString, CabecalhoNoDestino> porVenda_;
};
} // namespace

// The legacy customers are read once per run; each destination code is asked once per run.
TClienteResolvido Tfrm_Importacao::ClienteDoDestino(const QString& codigo, int numero) {
    // The customer step's own set, when it is open, holds the rows that step walks.
    const int tamanhoNome = CDS_CLIENTE.FieldByName("CLI_NOME").Size();
    if (!VendasDaTarefa.ClientesLidos() && CDS_ORIGEM_CLIENTE.Active()) {
        VendasDaTarefa.LerClientes(CDS_ORIGEM_CLIENTE, tamanhoNome);
    } else if (!VendasDaTarefa.ClientesLidos()) {
        auto ler = [&](const QString& colunas) {
            Q_ORIGEM.Close();
            Q_ORIGEM.SetSQL("SELECT " + colunas + " FROM LJ_CLIEN ORDER BY CLI_CODIGO");
            Q_ORIGEM.Open();
            VendasDaTarefa.LerClientes(Q_ORIGEM, tamanhoNome);
            Q_ORIGEM.Close();
        };
        // A name the connection cannot carry does not end the run: the codes are read alone.
        try {
            ler("CLI_CODIGO, CLI_DESCRICAO");
        } catch (const EIBError&) {
            if (DB_ORIGEM.ConnectionLost()) throw;
            ler("CLI_CODIGO");
        }
    }
    auto nomeNoDestino = [this](int n) {
        QR_DEST.Close();
        QR_DEST.SetSQL("SELECT CLI_NOME FROM SCA_CLIENTE WHERE CLI_CODIGO = ?", {int64_t{n}});
        QR_DEST.Open();
        std::optional<QString> nome;
        if (!QR_DEST.IsEmpty()) nome = QR_DEST.FieldByName("CLI_NOME").AsString();
        QR_DEST.Close();
        return nome;
    };
    return VendasDaTarefa.Cliente(codigo, numero, nomeNoDestino, cb_Cliente->isChecked());
}

void Tfrm_Importacao::MigrarVendas() {
    TClientDataSet& origem = CDS_ORIGEM_VEN;
    origem.Close();
    // From midnight of the base day on: the earliest day's sales are included.
    origem.CommandText =
        "SELECT VEN_CODIGO, VEN_CODIGO_ESTAB, VEN_CODIGO_CLIEN, VEN_DATA_EMISSAO, "
        "VEN_HORA_EMISSAO, VEN_CODIGO_FUNC, VEN_NAT_OP, VEN_VALOR_TOTAL, VEN_VALOR_DESCONTO, "
        "VEN_VALOR_ENTRADA, VEN_VALOR_ACRESCIMO, VEN_VALOR_LIQUIDO, VEN_OBSERVACAO, "
        "VEN_FORMA_PG_ENTRADA, VEN_TIPO_VENDA, VEN_TIPO_EMISSAO FROM LJ_VENDA "
        "WHERE VEN_DATA_EMISSAO >= " +
        DataSQL(MenorData) + " ORDER BY VEN_CODIGO";
    origem.Open();
    if (origem.IsEmpty()) return;

    TClientDataSet& venda = CDS_VENDA;
    auto legado = [&](const char* coluna) -> TField& { return origem.FieldByName(coluna); };
    auto campo = [&](const char* coluna) -> TField& { return venda.FieldByName(coluna); };
    const CabecalhosNoDestino existentes(QR_DEST, MenorData);
    venda.Open();
    origem.First();
    while (!origem.Eof()) {
        const QString numero = legado("VEN_CODIGO").AsString();
        const QString estabelecimento = legado("VEN_CODIGO_ESTAB").AsString();
        auto linha = Tarefa.Linha([numero, estabelecimento] {
            return QString("%1 (estabelecimento %2)").arg(Trim(numero), Trim(estabelecimento));
        });
        application_.ProcessMessages();

        // A code that cannot be read fails this sale alone; its items and entries name it.
        const TDateTime emissao = legado("VEN_DATA_EMISSAO").AsDateTime();
        const QString vendedorLegado = legado("VEN_CODIGO_FUNC").AsString();
        QString motivo;
        std::optional<int> empresa, nr, cliente, vendedor;
        bool legivel = false;
        if ((empresa = CodigoLegado(legado("VEN_CODIGO_ESTAB"), "estabelecimento", motivo)) &&
            (nr = CodigoLegado(legado("VEN_CODIGO"), "número da venda", motivo)) &&
            (cliente = CodigoLegado(legado("VEN_CODIGO_CLIEN"), "cliente", motivo)))
            // A sale without a seller keeps the column empty.
            legivel = Trim(vendedorLegado).isEmpty() ||
                      (vendedor = CodigoLegado(legado("VEN_CODIGO_FUNC"), "vendedor", motivo)).has_value();
        if (!legivel) {
            if (empresa && nr) {
                TVendasDaTarefa::Venda& doNumero = VendasDaTarefa.VendasDe(*empresa, *nr, Trim(numero));
                if (doNumero.numero == Trim(numero)) doNumero.dias.push_back({emissao, {}, motivo, true});
            }
            VendasDaTarefa.Falhou(estabelecimento, numero, motivo);
            linha.ComFalha(motivo);
            origem.Next();
            continue;
        }

        // One legacy number of an establishment, one header: another number that reduces to the
        // same, or the same sale entered twice, is named and gives none.
        TVendasDaTarefa::Venda& doNumero = VendasDaTarefa.VendasDe(*empresa, *nr, Trim(numero));
        if (doNumero.numero != Trim(numero)) {
            VendasDaTarefa.Reduzida(*empresa, numero);
            linha.DeixadaDeFora(QString("o número %1 reduz-se ao da venda %2 do estabelecimento %3")
                                    .arg(Trim(numero), doNumero.numero, Trim(estabelecimento)));
            origem.Next();
            continue;
        }
        if (TVendasDaTarefa::DoDia(doNumero, emissao, false)) {
            linha.DeixadaDeFora("venda já lida com o mesmo estabelecimento, número e data",
                                "repetida na origem");
            origem.Next();
            continue;
        }

        // Only sales of their own customer in the destination; a skipped sale draws no key.
        const TClienteResolvido dono = ClienteDoDestino(legado("VEN_CODIGO_CLIEN").AsString(), *cliente);
        if (!dono.codigo) {
            doNumero.dias.push_back({emissao, {}, "deixada de fora: " + dono.motivo, false});
            linha.DeixadaDeFora(dono.motivo);
            origem.Next();
            continue;
        }

        const TDateTime hora = legado("VEN_HORA_EMISSAO").AsDateTime();
        const TCurrency liquido = legado("VEN_VALOR_LIQUIDO").AsCurrency();
        const TCurrency entrada = legado("VEN_VALOR_ENTRADA").AsCurrency();
        const TCurrency bruto = legado("VEN_VALOR_TOTAL").AsCurrency();
        const int natureza = legado("VEN_NAT_OP").AsInteger();
        const bool cancelada = natureza == 5 || natureza == 6;
        const auto tipoDocEntrada = TipoDocEntrada(legado("VEN_FORMA_PG_ENTRADA").AsInteger());

        // A sale an earlier run wrote: the header of its number in its establishment on its
        // emission, holding its customer and amounts.
        if (const CabecalhoNoDestino* ja = existentes.Find(*empresa, *nr, emissao)) {
            if (ja->cliente == *dono.codigo && ja->liquido == liquido.CutTo(2) &&
                ja->bruto == bruto.CutTo(2)) {
                doNumero.dias.push_back({emissao, TCabecalho{ja->chave, ja->vendedor}, {}, false});
                VendasDaTarefa.Cabecalho(ja->chave);
                linha.JaNoDestino(QString("venda já no destino (SAI_PK_SAIDA %1)").arg(ja->chave));
            } else {
                motivo = QString("o destino já tem esta venda com outro cliente ou outros valores "
                                 "(SAI_PK_SAIDA %1)")
                             .arg(ja->chave);
                doNumero.dias.push_back({emissao, {}, "deixada de fora: " + motivo, false});
                linha.DeixadaDeFora(motivo);
            }
            origem.Next();
            continue;
        }

        venda.Insert();
        campo("SAI_PK_SAIDA").SetAsInteger(ProximoCodigo("GEN_SAI_PK_SAIDA"));
        campo("SAI_CODIGO_EMPRESA_MASTER").SetAsInteger(1);
        campo("SAI_CODIGO_EMPRESA").SetAsInteger(*empresa);
        campo("SAI_CODIGO_CLIENTE").SetAsInteger(*dono.codigo);
        if (vendedor) campo("SAI_CODIGO_VENDEDOR_INTERNO").SetAsInteger(*vendedor);
        campo("SAI_CODIGO_OPERACAO").SetAsInteger(3);
        campo("SAI_TIPO").SetAsString("S");
        campo("SAI_CODIGO_BANCO").SetAsInteger(1);
        campo("SAI_NUMERO").SetAsInteger(*nr);
        campo("SAI_DT_EMISSAO").SetAsDateTime(emissao);
        campo("SAI_HR_EMISSAO").SetAsDateTime(hora);
        campo("SAI_QTD").SetAsCurrency({});
        campo("SAI_QTD_ITENS").SetAsInteger(0);
        campo("SAI_PERC_DESCONTO").SetAsCurrency({});
        campo("SAI_VLR_DESCONTO").SetAsCurrency(legado("VEN_VALOR_DESCONTO").AsCurrency());
        campo("SAI_PERC_ACRESCIMO").SetAsCurrency({});
        campo("SAI_VLR_ACRESCIMO").SetAsCurrency(legado("VEN_VALOR_ACRESCIMO").AsCurrency());
        campo("SAI_PESO_BRUTO").SetAsCurrency({});
        campo("SAI_PESO_LIQUIDO").SetAsCurrency({});
        campo("SAI_VLR_SERVICO").SetAsCurrency({});
        campo("SAI_VLR_PRODUTO").SetAsCurrency(bruto);
        campo("SAI_VLR_FRETE").SetAsCurrency({});
        campo("SAI_VLR_TOTAL").SetAsCurrency(liquido);
        campo("SAI_VLR_RECEBIDO").SetAsCurrency({});
        campo("SAI_VLR_TROCO").SetAsCurrency({});
        campo("SAI_INFORMACOES_ADICIONAIS").SetAsString(legado("VEN_OBSERVACAO").AsString());
        campo("SAI_NEG_VLR_VISTA").SetAsCurrency(entrada);
        campo("SAI_NEG_VLR_PRAZO").SetAsCurrency(liquido - entrada);
        campo("SAI_NEG_PERC_CORRECAO").SetAsCurrency({});
        campo("SAI_NEG_VLR_CORRECAO").SetAsCurrency({});
        campo("SAI_NEG_VLR_TAC").SetAsCurrency({});
        campo("SAI_NEG_VLR_TARIFA").SetAsCurrency({});
        campo("SAI_NEG_VLR_JUROS").SetAsCurrency({});
        if (tipoDocEntrada) campo("SAI_NEG_TIPODOC_ENTRADA").SetAsInteger(*tipoDocEntrada);
        campo("SAI_SITUACAO").SetAsString(cancelada ? "C" : "E");
        if (cancelada) {
            campo("SAI_DT_CANCELAMENTO").SetAsDateTime(emissao);
            campo("SAI_HR_CANCELAMENTO").SetAsDateTime(hora);
            campo("SAI_CODIGO_USUARIO_CANC").SetAsInteger(0);
        }
        // Cash and term parts compared as the two-decimal columns hold them.
        const bool partesIguais =
            campo("SAI_NEG_VLR_VISTA").AsCurrency() == campo("SAI_NEG_VLR_PRAZO").AsCurrency();
        campo("SAI_NEG_TIPO_NEGOCIACAO").SetAsString(partesIguais ? "V" : "P");
        campo("SAI_NEG_FINANCEIRO_PENDENTE").SetAsString("N");
        campo("SAI_NEG_DT_ACERTO_FINANCEIRO").SetAsDateTime(emissao);
        campo("SAI_NEG_HR_ACERTO_FINANCEIRO").SetAsDateTime(hora);
        campo("SAI_NEG_COD_USUARIO_ACER_FINANC").SetAsInteger(0);
        campo("SAI_NEG_VLR_VALE_FUNCIONARIO").SetAsCurrency({});
        campo("SAI_NEG_VLR_REEMBOLSO_FUNCIONAR").SetAsCurrency({});
        campo("SAI_CODIGO_USUARIO_INC").SetAsInteger(0);
        campo("SAI_DT_INCLUSAO").SetAsDateTime(emissao);
        campo("SAI_HR_INCLUSAO").SetAsDateTime(hora);
        campo("SAI_ATUALIZOU_ESTOQUE_VENDA").SetAsString("V");
        campo("SAI_PAGA_COMISSAO").SetAsString("S");
        campo("SAI_FINALIZOU_CONSIGNADA").SetAsString("N");
        campo("SAI_TIPO_EMISSAO").SetAsString("1");
        campo("SAI_ATUALIZA_ESTOQUE").SetAsString("S");
        venda.Post();
        // Its items and entries go to the key the destination stored.
        if (venda.ApplyUpdates(0) == 0) {
            const int chave = campo("SAI_PK_SAIDA").AsInteger();
            doNumero.dias.push_back({emissao, TCabecalho{chave, vendedor.value_or(0)}, {}, false});
            VendasDaTarefa.Cabecalho(chave);
        } else {
            doNumero.dias.push_back({emissao, {}, "recusada pelo destino", false});
        }
        ReabrirSeCheio(venda);
        origem.Next();
    }
    TR_DESTINO.CommitRetaining();
}
