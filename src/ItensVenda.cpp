// Step 5, second half: the legacy sale items become rows of SCA_ITEMSAIDA under the header of
// their own sale (its number in its establishment) and the product of the same generated code;
// an item an earlier run wrote under that header is not written again.
#include "Padroes.h"
#include "uImportacao.h"

#include <QHash>
#include <optional>
#include <unordered_map>

namespace {
// The destination header the items of one sale of one establishment go to, or why none.
struct VendaDoItem {
    std::optional<TCabecalho> cabecalho;
    int empresa = 0;
    QString motivo;
    bool falha = false; // the item's own sale number or establishment cannot be read
};

// The items an earlier run wrote from the base day on, read once per pass, counted by header,
// product, quantity and value: each legacy item found takes one of them.
class ItensNoDestino {
public:
    ItensNoDestino(TIBQuery& q, TDateTime desde) {
        q.Close();
        q.SetSQL("SELECT ISA_CODIGO_SAIDA, ISA_CODIGO_ITEM, ISA_QTD_TOTAL, ISA_VLR_TOTAL FROM SCA_ITEMSAIDA "
                 "WHERE ISA_DT_INCLUSAO >= ?",
                 {FromDayAndTime(DatePart(desde), 0)});
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            ++quantos_[Chave(
                q.FieldByName("ISA_CODIGO_SAIDA").AsInteger(), q.FieldByName("ISA_CODIGO_ITEM").AsInteger(),
                q.FieldByName("ISA_QTD_TOTAL").AsCurrency(), q.FieldByName("ISA_VLR_TOTAL").AsCurrency())];
        q.Close();
    }
    bool Tomar(int saida, int item, TCurrency quantidade, TCurrency total) {
        if (quantos_.isEmpty()) return false;
        const auto achado = quantos_.find(Chave(saida, item, quantidade, total));
        if (achado == quantos_.end() || *achado == 0) return false;
        --*achado;
        return true;
    }

private:
    static QString Chave(int saida, int item, TCurrency quantidade, TCurrency total) {
        return QString("%1|%2|%3|%4").arg(saida).arg(item).arg(quantidade.units).arg(total.units);
    }
    QHash<QString, int> quantos_;
};

// The product, company and storage-location rows an item points to.
struct ProdutoDestino {
    int item;
    int itemEmpresa;
    int itemLocal;
};

// The product is the first row of the inner join of its item, company and storage-location rows
// for the alternative code, the company and location 1, taken as a destination with index
// statistics plans it: the items of the code, for each its company rows, for each its location
// rows, each table searched by its own look-up in the order its statement gives. A fresh
// destination has no index statistics, and the join's own plan would scan a table per product.
std::optional<ProdutoDestino> ProcurarProduto(Tfrm_Importacao& f, const QString& alternativo, int empresa) {
    for (const TTableIndex::Row* item : f.IDX_ITEM_ALTERNATIVO.FindAll({alternativo}))
        for (const TTableIndex::Row* itemEmpresa :
             f.IDX_ITEMEMPRESA_ITEM.FindAll({(*item)[0], int64_t{empresa}}))
            if (const TTableIndex::Row* local =
                    f.IDX_ITEMLOCAL_ITEMEMPRESA.Find({(*itemEmpresa)[0], int64_t{1}}))
                return ProdutoDestino{f.IDX_ITEM_ALTERNATIVO.Integer(*item, 0),
                                      f.IDX_ITEMEMPRESA_ITEM.Integer(*itemEmpresa, 0),
                                      f.IDX_ITEMLOCAL_ITEMEMPRESA.Integer(*local, 0)};
    return std::nullopt;
}
} // namespace

void Tfrm_Importacao::MigrarItensVenda() {
    TClientDataSet& origem = CDS_ORIGEM_ITV;
    origem.Close();
    // From midnight of the base day on, like the headers; deleted items are left out.
    origem.CommandText =
        "SELECT ITV_CODIGO_VENDA, ITV_CODIGO, ITV_CODIGO_FORNE, ITV_CODIGO_ESTAB, ITV_QUANTIDADE, "
        "ITV_VALOR_TOTAL, ITV_VALOR_UNITARIO, ITV_TIPO_VENDA, ITV_VALOR_RATEIO, ITV_DATA_VENDA, "
        "ITV_HORA_VENDA, ITE_CODIGO_GEN FROM LJ_ITVEN INNER JOIN LJ_ITENS ON "
        "LJ_ITVEN.ITV_CODIGO_ESTAB = LJ_ITENS.ITE_CODIGO_ESTAB AND "
        "LJ_ITVEN.ITV_CODIGO_FORNE = LJ_ITENS.ITE_CODIGO_FORNE AND "
        "LJ_ITVEN.ITV_CODIGO = LJ_ITENS.ITE_CODIGO WHERE ITV_DATA_EXCLUSAO IS NULL AND "
        "ITV_DATA_VENDA >= " +
        DataSQL(MenorData) + " ORDER BY ITV_CODIGO_VENDA";
    origem.Open();
    if (origem.IsEmpty()) return;

    TClientDataSet& item = CDS_ITEMVENDA;
    auto legado = [&](const char* coluna) -> TField& { return origem.FieldByName(coluna); };
    auto campo = [&](const char* coluna) -> TField& { return item.FieldByName(coluna); };
    // The rows of one sale number follow each other: the header of each of its establishments is
    // resolved once, at its first row, and each header counts its own ordinals.
    QString ultimaVenda;
    bool primeira = true;
    QHash<QString, VendaDoItem> atuais; // by the establishment as read
    QHash<int, int> ordens;             // by header
    std::unordered_map<QString, std::optional<ProdutoDestino>> produtos;
    // The products found hold while none of their three tables is written.
    auto mudancas = [&] {
        return IDX_ITEM_ALTERNATIVO.Changes() + IDX_ITEMEMPRESA_ITEM.Changes() +
               IDX_ITEMLOCAL_ITEMEMPRESA.Changes();
    };
    uint64_t produtosDe = mudancas();
    ItensNoDestino existentes(QR_DEST, MenorData);
    // The header of a sale number of an establishment, at its first row: the one the header half
    // of this run met (of the sale's day), else the one the destination gives for the number.
    auto VendaDoCabecalho = [&](const QString& numero, const QString& estabelecimento) {
        VendaDoItem v;
        std::optional<int> empresa, nr;
        if (!(empresa = CodigoLegado(legado("ITV_CODIGO_ESTAB"), "estabelecimento", v.motivo)) ||
            !(nr = CodigoLegado(legado("ITV_CODIGO_VENDA"), "número da venda", v.motivo))) {
            if (const QString* falha = VendasDaTarefa.FalhaDe(estabelecimento, numero))
                v.motivo = QString("venda %1 (estabelecimento %2) com falha: %3")
                               .arg(Trim(numero), Trim(estabelecimento), *falha);
            else
                v.falha = true;
            return v;
        }
        v.empresa = *empresa;
        if (const TVendasDaTarefa::Venda* doNumero = VendasDaTarefa.Vendas(*empresa, *nr)) {
            // Named by the number of a sale that reduces to another's: not the other's items.
            if (doNumero->numero != Trim(numero) && VendasDaTarefa.EhReduzida(*empresa, numero)) {
                v.motivo = QString("o número %1 reduz-se ao da venda %2 do estabelecimento %3: seus itens "
                                   "não vão para ela")
                               .arg(Trim(numero), doNumero->numero, Trim(estabelecimento));
                return v;
            }
            const TVendasDaTarefa::Dia* dia =
                TVendasDaTarefa::DoDia(*doNumero, legado("ITV_DATA_VENDA").AsDateTime(), true);
            if (!dia) dia = &doNumero->dias.front();
            v.cabecalho = dia->cabecalho;
            if (!v.cabecalho)
                v.motivo = QString("venda %1 (estabelecimento %2) %3")
                               .arg(Trim(numero), Trim(estabelecimento),
                                    dia->falhou ? "com falha: " + dia->motivo : dia->motivo);
            return v;
        }
        // Never a header this run gave another legacy sale (of another establishment).
        if (const TTableIndex::Row* cabecalho = IDX_SAIDA_NUMERO.Find({int64_t{*nr}})) {
            const int chave = IDX_SAIDA_NUMERO.Integer(*cabecalho, 0);
            if (!VendasDaTarefa.DaTarefa(chave))
                v.cabecalho = TCabecalho{chave, IDX_SAIDA_NUMERO.Integer(*cabecalho, 1)};
        }
        if (!v.cabecalho) v.motivo = QString("venda %1 não está no destino").arg(numero);
        return v;
    };
    item.Open();
    origem.First();
    while (!origem.Eof()) {
        const QString numero = legado("ITV_CODIGO_VENDA").AsString();
        const QString estabelecimento = legado("ITV_CODIGO_ESTAB").AsString();
        // An item is known in the legacy file by its sale and its product's code.
        auto linha = Tarefa.Linha([numero, item = legado("ITV_CODIGO").AsString(),
                                   fornecedor = legado("ITV_CODIGO_FORNE").AsString(), estabelecimento] {
            return QString("venda %1, item %2 (fornecedor %3, estabelecimento %4)")
                .arg(numero, Trim(item), Trim(fornecedor), Trim(estabelecimento));
        });
        if (primeira || numero != ultimaVenda) {
            primeira = false;
            ultimaVenda = numero;
            atuais.clear();
            ordens.clear();
        }
        auto atual = atuais.find(estabelecimento);
        if (atual == atuais.end())
            atual = atuais.insert(estabelecimento, VendaDoCabecalho(numero, estabelecimento));
        // Items of a sale without a header are left out, naming what became of it.
        if (!atual->cabecalho) {
            if (atual->falha)
                linha.ComFalha(atual->motivo);
            else
                linha.DeixadaDeFora(atual->motivo);
            origem.Next();
            continue;
        }

        // The ordinal counts the rows that go to the header, those left out after it included.
        const int ordem = ++ordens[atual->cabecalho->chave];
        const int empresa = atual->empresa;
        const QString alternativo = CompletarComZeros(legado("ITE_CODIGO_GEN").AsLargeInt(), 10);
        // Nothing of this step writes products, and the destination is this process's alone:
        // unless its triggers write them, each product of an establishment is looked up once per
        // pass.
        if (mudancas() != produtosDe) {
            produtos.clear();
            produtosDe = mudancas();
        }
        const QString chave = QString::number(empresa) + '|' + alternativo;
        auto achado = produtos.find(chave);
        if (achado == produtos.end())
            achado = produtos.emplace(chave, ProcurarProduto(*this, alternativo, empresa)).first;
        // The ordinal keeps its count: the next item of the sale shows the gap.
        if (!achado->second) {
            linha.ComFalha(QString("produto não encontrado no destino (código %1, empresa %2)")
                               .arg(alternativo)
                               .arg(empresa));
            application_.ShowOfKind("Produto não encontrado",
                                    "Produto não encontrado: " + legado("ITV_CODIGO").AsString());
            origem.Next();
            continue;
        }
        const ProdutoDestino produto = *achado->second;
        const TCabecalho venda = *atual->cabecalho;
        const TCurrency quantidade = legado("ITV_QUANTIDADE").AsCurrency();
        const TCurrency total = legado("ITV_VALOR_TOTAL").AsCurrency();
        // An item an earlier run wrote under this header: one of those of its product, quantity
        // and value is taken for it.
        if (existentes.Tomar(venda.chave, produto.item, quantidade, total.CutTo(2))) {
            linha.JaNoDestino(QString("item já no destino (venda SAI_PK_SAIDA %1)").arg(venda.chave));
            origem.Next();
            continue;
        }
        application_.ProcessMessages();

        item.Insert();
        campo("ISA_PK_ITEMSAIDA").SetAsInteger(ProximoCodigo("GEN_ISA_PK_ITEMSAIDA"));
        campo("ISA_CODIGO_EMPRESAMASTER").SetAsInteger(1);
        campo("ISA_CODIGO_EMPRESA").SetAsInteger(empresa);
        campo("ISA_CODIGO_SAIDA").SetAsInteger(venda.chave);
        campo("ISA_CODIGO_TIPOPRECO").SetAsInteger(2);
        campo("ISA_CODIGO_ITEM").SetAsInteger(produto.item);
        campo("ISA_CODIGO_ITEMEMPRESA").SetAsInteger(produto.itemEmpresa);
        campo("ISA_CODIGO_ITEMLOCAL").SetAsInteger(produto.itemLocal);
        campo("ISA_CODIGO_UNIDADE").SetAsInteger(1);
        campo("ISA_CODIGO_EVENTOANALITICO").SetAsInteger(1);
        campo("ISA_CODIGO_CENTROCUSTO").SetAsInteger(4);
        campo("ISA_ENTREGUE").SetAsString("S");
        campo("ISA_NR_ORDEM").SetAsInteger(ordem);
        campo("ISA_QTD_TOTAL").SetAsCurrency(quantidade);
        campo("ISA_QTD_TOTAL_DEVOLVIDA").SetAsCurrency({});
        campo("ISA_VLR_PRECOVENDA_TABELA").SetAsCurrency(legado("ITV_VALOR_UNITARIO").AsCurrency());
        campo("ISA_VLR_UNITARIO").SetAsCurrency(legado("ITV_VALOR_UNITARIO").AsCurrency());
        campo("ISA_VLR_TOTAL").SetAsCurrency(total);
        campo("ISA_VLR_FRETE").SetAsCurrency({});
        campo("ISA_VLR_OUTRAS_DESPESAS").SetAsCurrency({});
        campo("ISA_PERC_DESCONTO").SetAsCurrency({});
        campo("ISA_VLR_DESCONTO").SetAsCurrency({});
        campo("ISA_VLR_DESCONTO_CUSTO").SetAsCurrency({});
        campo("ISA_VLR_LIQUIDO").SetAsCurrency(total);
        campo("ISA_CODIGO_COLUNA_TABELAPRECO").SetAsInteger(1);
        campo("ISA_CODIGO_USUARIO_INC").SetAsInteger(0);
        campo("ISA_DT_INCLUSAO").SetAsDateTime(legado("ITV_DATA_VENDA").AsDateTime());
        campo("ISA_HR_INCLUSAO").SetAsDateTime(legado("ITV_HORA_VENDA").AsDateTime());
        campo("ISA_DFV_VLR_DESPESAFIXA").SetAsCurrency({});
        campo("ISA_DFV_VLR_OUTROS").SetAsCurrency({});
        if (venda.vendedor > 0) campo("ISA_CODIGO_VENDEDOR").SetAsInteger(venda.vendedor);
        campo("ISA_INFORMOU_ITEMGASTOSERVICO").SetAsString("N");
        campo("ISA_PRECO_PROMOCIONAL").SetAsString("N");
        item.Post();
        item.ApplyUpdates(0);
        ReabrirSeCheio(item);
        origem.Next();
    }
    TR_DESTINO.CommitRetaining();
}
