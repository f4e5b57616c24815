// What each step needs of both files, from the form definition: a source set's fields are the
// legacy columns its statement must give, a destination set's fields the columns its table must
// have (the set describes them when it opens) and, but for those no step fills, the ones it writes.
#include "VerificacaoEtapas.h"

#include "ValueText.h"
#include "uImportacao_dfm.h"

#include <QSet>
#include <algorithm>
#include <utility>

namespace verificacao {
namespace {

using enum TFieldType;

// The legacy system names each column after its table: the table of a field read by a statement
// that joins several.
constexpr std::pair<const char*, const char*> kTabelaLegadaPorPrefixo[] = {
    {"FUN_", "LJ_FUNC"},  {"CLI_", "LJ_CLIEN"}, {"FOR_", "LJ_FORNE"}, {"ITE_", "LJ_ITENS"},
    {"GRU_", "LJ_GRUPO"}, {"SUB_", "LJ_SUBGR"}, {"UNI_", "LJ_UNID"},  {"COL_", "LJ_COLEC"},
    {"PRE_", "LJ_PRECO"}, {"VEN_", "LJ_VENDA"}, {"ITV_", "LJ_ITVEN"}, {"LAN_", "LJ_LANCA"},
    {"BAR_", "LJ_BARRA"},
};

// Fields the form definition declares on destination sets that no step gives a value: an insert
// leaves them out, so they may be NOT NULL with a default, computed, or filled by the destination.
const QSet<QString> kNaoGravadas = {
    "ECL_COMPLEMENTO",
    "ECL_CODIGO_USUARIO_ALT",
    "ECL_DT_ALTERACAO",
    "ECL_HR_ALTERACAO",
    "CCI_CODIGO_USUARIO_ALT",
    "CCI_DT_ALTERACAO",
    "CCI_HR_ALTERACAO",
    "CCI_ENVIA_NFE",
    "CBA_CODIGO_ITEMTIPOGRADE",
    "CBA_CODIGO_USUARIO_ALT",
    "CBA_DT_ALTERACAO",
    "CBA_HR_ALTERACAO",
    "CBA_EMBALAGEM_QTDE",
    "CBA_EMBALAGEM_PERC_DESCONTO",
    "CBA_EMBALAGEM_COMERCIAL",
    "BAI_CODIGO_USUARIO_ALT",
    "BAI_DT_ALTERACAO",
    "BAI_HR_ALTERACAO",
    "CID_CODIGO_USUARIO_ALT",
    "CID_DT_ALTERACAO",
    "CID_HR_ALTERECAO",
    "UFE_CODIGO_USUARIO_ALT",
    "UFE_DT_ALTERACAO",
    "UFE_HR_ALTERACAO",
    "ECO_CODIGO_USUARIO_ALT",
    "ECO_DT_ALTERACAO",
    "ECO_HR_ALTERACAO",
    "FOR_DT_ALTERACAO",
    "FOR_DT_ULTIMA_COMPRA",
    "FOR_HR_ALTERACAO",
    "FOR_CODIGO_USUARIO_ALT",
    "EFO_CODIGO_USUARIO_ALT",
    "EFO_DT_ALTERACAO",
    "EFO_HR_ALTERACAO",
    "EFO_COMPLEMENTO",
    "CFO_CODIGO_USUARIO_ALT",
    "CFO_DT_ALTERACAO",
    "CFO_HR_ALTERACAO",
    // The employee table component declares every column of its table; the step fills a few.
    "FUN_ENDERECO",
    "FUN_NUMERO",
    "FUN_COMPLEMENTO",
    "FUN_BAIRRO",
    "FUN_CIDADE",
    "FUN_UF",
    "FUN_CEP",
    "FUN_TELEFONE_RESIDENCIAL",
    "FUN_TELEFONE_CELULAR",
    "FUN_TELEFONE_EMPRESA",
    "FUN_RAMAL_EMPRESA",
    "FUN_EMAIL",
    "FUN_CODIGO_GERENTE_VENDAS",
    "FUN_CODIGO_CONTACAIXA",
    "FUN_NUMERO_CRACHA",
    "FUN_CODIGO_EMPRESA",
    "FUN_CODIGO_OPERADOR_CAIXA",
    "FUN_AGENDA_INICIAL",
    "FUN_AGENDA_FINAL",
    "FUN_AGENDA_FORA_HORARIO",
    "FUN_CODIGO_DEPARTAMENTO",
    "GPR_CODIGO_USUARIO_ALT",
    "GPR_DT_ALTERACAO",
    "GPR_HR_ALTERACAO",
    "SGR_CODIGO_USUARIO_ALT",
    "SGR_DT_ALTERACAO",
    "SGR_HR_ALTERACAO",
    "UNI_CODIGO_USUARIO_ALT",
    "UNI_DT_ALTERACAO",
    "UNI_HR_ALTERACAO",
    "MAR_CODIGO_USUARIO_ALT",
    "MAR_DT_ALTERACAO",
    "MAR_HR_ALTERACAO",
    "SAI_CODIGO_USUARIO_ALT",
    "SAI_DT_ALTERACAO",
    "SAI_HR_ALTERACAO",
    "SAI_DT_PREVISTA_ENTREGA",
    "ISA_CODIGO_USUARIO_ALT",
    "ISA_DT_ALTERACAO",
    "ISA_HR_ALTERACAO",
    "ISA_LOCACAO_DT_INICIO",
    "ISA_LOCACAO_HR_INICIO",
    "ISA_LOCACAO_DT_TERMINO",
    "ISA_LOCACAO_HR_TERMINO",
    "ISA_LOCACAO_DT_ENTREGA",
    "ISA_LOCACAO_HR_ENTREGA",
    "ISA_DATA_ULTIMO_PAGAMENTO",
};

constexpr OrigemDoTexto kOrigensDosTextos[] = {
    {"SCA_FUNCIONARIO", "FUN_NOME", "LJ_FUNC", "FUN_DESCRICAO"},
    {"SCA_CLIENTE", "CLI_NOME", "LJ_CLIEN", "CLI_DESCRICAO"},
    {"SCA_CLIENTE", "CLI_MENSAGEM", "LJ_CLIEN", "CLI_MENSAGEM"},
    {"SCA_BAIRRO", "BAI_NOME", "LJ_CLIEN", "CLI_BAIRRO"},
    {"SCA_BAIRRO", "BAI_NOME", "LJ_FORNE", "FOR_BAIRRO"},
    {"SCA_CIDADE", "CID_NOME", "LJ_CLIEN", "CLI_CIDADE"},
    {"SCA_CIDADE", "CID_NOME", "LJ_FORNE", "FOR_CIDADE"},
    {"SCA_FORNECEDOR", "FOR_NOME", "LJ_FORNE", "FOR_DESCRICAO"},
    {"SCA_ITEM", "ITE_DESCRICAO", "LJ_ITENS", "ITE_DESCRICAO"},
    {"SCA_ITEM", "ITE_REFERENCIA", "LJ_ITENS", "ITE_CODIGO"},
    {"SCA_MARCA", "MAR_DESCRICAO", "LJ_COLEC", "COL_DESCRICAO"},
    {"SCA_SAIDA", "SAI_INFORMACOES_ADICIONAIS", "LJ_VENDA", "VEN_OBSERVACAO"},
};

QString TabelaLegada(const QString& coluna) {
    for (const auto& [prefixo, tabela] : kTabelaLegadaPorPrefixo)
        if (coluna.startsWith(QLatin1String(prefixo))) return QString::fromLatin1(tabela);
    return {}; // a value the statement computes (an alias), no column
}

Tabela& TabelaDe(std::vector<Tabela>& tabelas, const QString& nome, Uso uso) {
    auto it = std::find_if(tabelas.begin(), tabelas.end(), [&](const Tabela& t) { return t.nome == nome; });
    if (it == tabelas.end()) return tabelas.emplace_back(Tabela{nome, uso, {}});
    if (uso == Uso::Insere || (uso == Uso::Altera && it->uso == Uso::Le)) it->uso = uso;
    return *it;
}

// The legacy columns a source set's statement gives, each in its field.
void Le(Necessidades& n, const TClientDataSetDef& origem) {
    for (const TFieldDef& campo : origem.fields) {
        const QString nome = QString::fromLatin1(campo.name);
        const QString tabela = TabelaLegada(nome);
        if (!tabela.isEmpty()) TabelaDe(n.legado, tabela, Uso::Le).colunas.push_back({nome, campo});
    }
}

// Legacy columns a statement compares or joins on without giving them as fields.
void LeTambem(Necessidades& n, std::initializer_list<TFieldDef> campos) {
    for (const TFieldDef& campo : campos) {
        const QString nome = QString::fromLatin1(campo.name);
        TabelaDe(n.legado, TabelaLegada(nome), Uso::Le).colunas.push_back({nome, campo});
    }
}

// A destination set or table component: every field must be a column of its table (it is described
// when it opens, but for a set that never reads its table), and the rows it inserts carry the
// fields some step fills.
void Insere(Necessidades& n, const char* tabela, TFieldDefs campos, bool descreve = true) {
    Tabela& t = TabelaDe(n.destino, QString::fromLatin1(tabela), Uso::Insere);
    for (const TFieldDef& campo : campos) {
        const QString nome = QString::fromLatin1(campo.name);
        const bool grava = !kNaoGravadas.contains(nome);
        if (grava || descreve) t.colunas.push_back({nome, campo, grava});
    }
}
void Insere(Necessidades& n, const TClientDataSetDef& d, bool descreve = true) {
    Insere(n, d.table, d.fields, descreve);
}
void Insere(Necessidades& n, const TTableDef& d) {
    Insere(n, d.table, d.fields);
}

// Columns a step reads of the destination (its look-ups).
void LeDestino(Necessidades& n, const char* tabela, const char* colunas) {
    Tabela& t = TabelaDe(n.destino, QString::fromLatin1(tabela), Uso::Le);
    for (const QString& c : SplitKeyFields(QString::fromLatin1(colunas)))
        t.colunas.push_back({c, std::nullopt});
}
void LeDestino(Necessidades& n, const TTableIndexDef& d) {
    LeDestino(n, d.table, d.keyColumns);
    LeDestino(n, d.table, d.resultColumns);
}

// A key generator; `legado`, the legacy table whose rows each draw a key or more.
void Gera(Necessidades& n, const char* gerador, const char* tabela, const char* coluna,
          const char* legado = "") {
    n.geradores.push_back({QString::fromLatin1(gerador), QString::fromLatin1(tabela),
                           QString::fromLatin1(coluna), QString::fromLatin1(legado)});
}

// Whose a sale's or an entry's customer is: the legacy customers' codes and names, against the
// stored customer's name.
void ClientesDasVendas(Necessidades& n) {
    LeTambem(n, {{.name = "CLI_CODIGO", .type = ftString}, {.name = "CLI_DESCRICAO", .type = ftString}});
    LeDestino(n, "SCA_CLIENTE", "CLI_CODIGO;CLI_NOME");
}

// The postal address of a customer or supplier (find-or-insert look-ups).
void RegistraEndereco(Necessidades& n) {
    Insere(n, dfm::TBL_BAIRRO);
    Insere(n, dfm::TBL_CIDADE);
    Insere(n, dfm::TBL_UF);
    Insere(n, dfm::TBL_ENDERECOCORREIO);
    Gera(n, "GEN_BAI_PK_BAIRRO", "SCA_BAIRRO", "BAI_PK_BAIRRO", "LJ_CLIEN");
    Gera(n, "GEN_CID_PK_CIDADE", "SCA_CIDADE", "CID_PK_CIDADE", "LJ_CLIEN");
    Gera(n, "GEN_ECO_PK_ENDERECOCORREIO", "SCA_ENDERECOCORREIO", "ECO_PK_ENDERECOCORREIO", "LJ_CLIEN");
}

} // namespace

std::optional<Necessidades> NecessidadesDe(const QString& etapa) {
    Necessidades n{etapa, {}, {}, {}};
    if (etapa.isEmpty()) {
        LeTambem(n, {{.name = "VEN_DATA_EMISSAO", .type = ftDateTime}}); // the base date
    } else if (etapa == kEtapas[0]) {
        Le(n, dfm::CDS_ORIGEM_FUNCIONARIO);
        Insere(n, dfm::TBL_FUNCIONARIO);
    } else if (etapa == kEtapas[1]) {
        Le(n, dfm::CDS_ORIGEM_CLIENTE);
        Insere(n, dfm::CDS_CLIENTE);
        Insere(n, dfm::CDS_COMPLEMENTOCLIENTE);
        Insere(n, dfm::CDS_REFERENCIACLIENTE);
        Insere(n, dfm::CDS_ENDERECOCLIENTE);
        Insere(n, dfm::CDS_CONTATOCLIENTE);
        RegistraEndereco(n);
        Gera(n, "GEN_CCL_PK_COMPLEMENTOCLIENTE", "SCA_COMPLEMENTOCLIENTE", "CCL_PK_COMPLEMENTOCLIENTE",
             "LJ_CLIEN");
        Gera(n, "GEN_RCL_PK_REFERENCIACL", "SCA_REFERENCIACLIENTE", "RCL_PK_REFERENCIACLIENTE", "LJ_CLIEN");
        Gera(n, "GEN_ECL_PK_ENDERECOCLIENTE", "SCA_ENDERECOCLIENTE", "ECL_PK_ENDERECOCLIENTE", "LJ_CLIEN");
        Gera(n, "GEN_CCI_PK_CONTATOCLIENTE", "SCA_CONTATOCLIENTE", "CCI_PK_CONTATOCLIENTE", "LJ_CLIEN");
    } else if (etapa == kEtapas[2]) {
        Le(n, dfm::CDS_ORIGEM_FORNECEDOR);
        Insere(n, dfm::CDS_FORNECEDOR);
        Insere(n, dfm::CDS_ENDERECOFORNECEDOR);
        Insere(n, dfm::CDS_CONTATOFORNECEDOR);
        RegistraEndereco(n);
        Gera(n, "GEN_EFO_PK_ENDERECOFORNECEDOR", "SCA_ENDERECOFORNECEDOR", "EFO_PK_ENDERECOFORNECEDOR",
             "LJ_FORNE");
        Gera(n, "GEN_CFO_PK_CONTATOFORNECEDOR", "SCA_CONTATOFORNECEDOR", "CFO_PK_CONTATOFORNECEDOR",
             "LJ_FORNE");
    } else if (etapa == kEtapas[3]) {
        Le(n, dfm::CDS_ORIGEM_PRODUTO);
        // The joins of the product statement and its price sub-select.
        LeTambem(n, {{.name = "GRU_CODIGO", .type = ftString},
                     {.name = "GRU_CODIGO_ESTAB", .type = ftString},
                     {.name = "SUB_CODIGO", .type = ftString},
                     {.name = "SUB_CODIGO_ESTAB", .type = ftString},
                     {.name = "UNI_CODIGO", .type = ftString},
                     {.name = "UNI_CODIGO_ESTAB", .type = ftString},
                     {.name = "COL_CODIGO", .type = ftString},
                     {.name = "COL_CODIGO_ESTAB", .type = ftString},
                     {.name = "PRE_PRECO", .type = ftFloat},
                     {.name = "PRE_CODIGO_ESTAB", .type = ftString},
                     {.name = "PRE_CODIGO_FORNE", .type = ftString},
                     {.name = "PRE_CODIGO_ITEM", .type = ftString},
                     {.name = "PRE_DATA", .type = ftDateTime}});
        for (const TClientDataSetDef* d :
             {&dfm::CDS_ITEM, &dfm::CDS_ITEMEMPRESA, &dfm::CDS_ITEMLOCAL, &dfm::CDS_PRECOVENDA,
              &dfm::CDS_PRECOCUSTO, &dfm::CDS_SALDO, &dfm::CDS_ITEMFORNECEDOR})
            Insere(n, *d);
        for (const TTableDef* d : {&dfm::TBL_GRUPO, &dfm::TBL_SUBGRUPO, &dfm::TBL_UNIDADE, &dfm::TBL_MARCA})
            Insere(n, *d);
        LeDestino(n, "SCA_FORNECEDOR", "FOR_CODIGO");
        Gera(n, "GEN_ITE_PK_ITEM", "SCA_ITEM", "ITE_PK_ITEM", "LJ_ITENS");
        Gera(n, "GEN_IEM_PK_ITEMEMPRESA", "SCA_ITEMEMPRESA", "IEM_PK_ITEMEMPRESA", "LJ_ITENS");
        Gera(n, "GEN_ILE_PK_ITEMLOCALEMPRESA", "SCA_ITEMLOCALEMPRESA", "ILE_PK_ITEMLOCALEMPRESA", "LJ_ITENS");
        Gera(n, "GEN_TPI_PK_TABELAPRITEMEMP", dfm::CDS_PRECOVENDA.table, "TPI_PK_TABELAPRECOITEMEMPRESA",
             "LJ_ITENS");
        Gera(n, "GEN_HCL_PK_HISTORICOCUSTO", dfm::CDS_PRECOCUSTO.table, "HCL_PK_HISTORICOCUSTOLIQUIDO",
             "LJ_ITENS");
        Gera(n, "GEN_SIE_PK_SALDOITEMEMPRESA", dfm::CDS_SALDO.table, "SIE_PK_SALDOITEMEMPRESA", "LJ_ITENS");
        Gera(n, "GEN_IFO_PK_ITEMFORNECEDOR", "SCA_ITEMFORNECEDOR", "IFO_PK_ITEMFORNECEDOR", "LJ_ITENS");
        Gera(n, "GEN_GPR_PK_GRUPOPRODUTOS", "SCA_GRUPOPRODUTOS", "GPR_PK_GRUPOPRODUTO", "LJ_GRUPO");
        Gera(n, "GEN_SGR_PK_SUBGRUPO", "SCA_SUBGRUPO", "SGR_PK_SUBGRUPO", "LJ_SUBGR");
        Gera(n, "GEN_UNI_PK_UNIDADE", "SCA_UNIDADE", "UNI_PK_UNIDADE", "LJ_UNID");
        Gera(n, "GEN_MAR_PK_MARCA", "SCA_MARCA", "MAR_PK_MARCA", "LJ_COLEC");
    } else if (etapa == kEtapas[4]) {
        Le(n, dfm::CDS_ORIGEM_VEN);
        Le(n, dfm::CDS_ORIGEM_ITV);
        // The items' join with their products, and the deleted items left out.
        LeTambem(n, {{.name = "ITE_CODIGO", .type = ftString},
                     {.name = "ITE_CODIGO_FORNE", .type = ftString},
                     {.name = "ITE_CODIGO_ESTAB", .type = ftString},
                     {.name = "ITV_DATA_EXCLUSAO", .type = ftDateTime}});
        Insere(n, dfm::CDS_VENDA);
        Insere(n, dfm::CDS_ITEMVENDA);
        ClientesDasVendas(n);
        for (const TTableIndexDef* d : {&dfm::IDX_SAIDA_NUMERO, &dfm::IDX_ITEM_ALTERNATIVO,
                                        &dfm::IDX_ITEMEMPRESA_ITEM, &dfm::IDX_ITEMLOCAL_ITEMEMPRESA})
            LeDestino(n, *d);
        Gera(n, "GEN_SAI_PK_SAIDA", "SCA_SAIDA", "SAI_PK_SAIDA", "LJ_VENDA");
        Gera(n, "GEN_ISA_PK_ITEMSAIDA", "SCA_ITEMSAIDA", "ISA_PK_ITEMSAIDA", "LJ_ITVEN");
    } else if (etapa == kEtapas[5]) {
        Le(n, dfm::CDS_ORIGEM_CCO);
        Insere(n, dfm::CDS_CRE);
        Insere(n, dfm::CDS_PCR);
        ClientesDasVendas(n);
        LeDestino(n, dfm::IDX_SAIDA_NUMERO_EMISSAO);
        LeDestino(n, dfm::IDX_CONTAARECEBER_DOCUMENTO);
        Gera(n, "GEN_CRE_PK_CONTAARECEBER", "SCA_CONTAARECEBER", "CRE_PK_CONTAARECEBER", "LJ_LANCA");
        Gera(n, "GEN_PCR_PK_PARCELACR", "SCA_PARCELACONTAARECEBER", "PCR_PK_PARCELACONTAARECEBER",
             "LJ_LANCA");
    } else if (etapa == kComandoMarca) {
        LeDestino(n, "SCA_ITEMFORNECEDOR", "IFO_CODIGO_ITEM;IFO_CODIGO_FORNECEDOR");
        LeDestino(n, "SCA_FORNECEDOR", "FOR_CODIGO;FOR_NOME");
        // The product is read whole and only its brand written back.
        Tabela& item = TabelaDe(n.destino, QString::fromLatin1(dfm::CDS_ITEM.table), Uso::Altera);
        for (const TFieldDef& campo : dfm::CDS_ITEM.fields)
            item.colunas.push_back({QString::fromLatin1(campo.name), campo,
                                    QLatin1String(campo.name) == QLatin1String("ITE_CODIGO_MARCA")});
        Insere(n, dfm::TBL_MARCA);
        Gera(n, "GEN_MAR_PK_MARCA", "SCA_MARCA", "MAR_PK_MARCA");
    } else if (etapa == kComandoCodigoBarra) {
        Le(n, dfm::CDS_ORIGEM_CODIGOBARRA);
        LeTambem(n, {{.name = "ITE_CODIGO", .type = ftString},
                     {.name = "ITE_CODIGO_FORNE", .type = ftString},
                     {.name = "ITE_CODIGO_ESTAB", .type = ftString}});
        // The bar-code set never reads its table: only what it writes must be there.
        Insere(n, dfm::CDS_CODIGOBARRA, false);
        LeDestino(n, dfm::IDX_ITEM_ALTERNATIVO);
    } else {
        return std::nullopt;
    }
    return n;
}

std::span<const OrigemDoTexto> OrigensDosTextos() {
    return kOrigensDosTextos;
}

} // namespace verificacao
