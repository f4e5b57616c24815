// Step 3: the legacy suppliers, with their postal address links and contacts. A supplier keeps
// the number its legacy code stands for as its code; one an earlier job stored gets only what it
// lacks.
#include "Padroes.h"

#include <QHash>
#include <QSet>

namespace {
// The suppliers an earlier job stored, read once when the step starts, and what each was given:
// a supplier found again gets only what it lacks.
struct FornecedoresNoDestino {
    struct Fornecedor {
        QString nome, cnpj;
    };
    QHash<int, Fornecedor> fornecedores;
    bool dependentesLidos = false;
    QSet<QString> enderecos; // "supplier|type"
    QSet<QString> contatos;  // "supplier|type|TEXT"

    void Ler(TIBQuery& q) {
        LerLinhas(q, "SELECT FOR_CODIGO, FOR_NOME, FOR_CNPJ_CIC FROM SCA_FORNECEDOR", [this](TIBQuery& r) {
            fornecedores.insert(
                r.FieldByName("FOR_CODIGO").AsInteger(),
                {r.FieldByName("FOR_NOME").AsString(), r.FieldByName("FOR_CNPJ_CIC").AsString()});
        });
    }
    // Read at the first supplier found again: a first run into an empty destination never reads them.
    void LerDependentes(TIBQuery& q) {
        if (dependentesLidos) return;
        dependentesLidos = true;
        LerLinhas(q, "SELECT EFO_CODIGO_FORNECEDOR, EFO_CODIGO_TIPO FROM SCA_ENDERECOFORNECEDOR",
                  [this](TIBQuery& r) {
                      enderecos.insert(ChaveDoDono(r.FieldByName("EFO_CODIGO_FORNECEDOR").AsInteger(),
                                                   Trim(r.FieldByName("EFO_CODIGO_TIPO").AsString())));
                  });
        LerLinhas(
            q, "SELECT CFO_CODIGO_FORNECEDOR, CFO_CODIGO_TIPO_CONTATO, CFO_NOME FROM SCA_CONTATOFORNECEDOR",
            [this](TIBQuery& r) {
                contatos.insert(ChaveDoDono(r.FieldByName("CFO_CODIGO_FORNECEDOR").AsInteger(),
                                            r.FieldByName("CFO_CODIGO_TIPO_CONTATO").AsString() + '|' +
                                                UpperAZ(Trim(r.FieldByName("CFO_NOME").AsString()))));
            });
    }
};
} // namespace

void Tfrm_Importacao::MigrarFornecedores() {
    TClientDataSet& o = CDS_ORIGEM_FORNECEDOR;
    o.Open();
    if (o.IsEmpty()) return;
    TClientDataSet& forn = CDS_FORNECEDOR;
    forn.Open();
    auto legado = [&o](const char* column) { return o.FieldByName(column).AsString(); };
    FornecedoresNoDestino destino;
    destino.Ler(QR_DEST);

    o.First();
    while (!o.Eof()) {
        // The supplier and all it is given are written, and committed, before a stop can land.
        auto linha = Tarefa.Linha(legado("FOR_CODIGO"));
        application_.ProcessMessages();
        if (Trim(legado("FOR_DESCRICAO")).isEmpty()) {
            linha.DeixadaDeFora("nome em branco");
            o.Next();
            continue;
        }

        const std::optional<int> numero = NumeroDoCodigo(legado("FOR_CODIGO"));
        if (!numero) {
            linha.ComFalha(CodigoInvalido(o.FieldByName("FOR_CODIGO")));
            o.Next();
            continue;
        }

        const QString cnpj = SomenteNumeros(legado("FOR_CNPJ"));
        const bool empresa = cnpj.size() > 11; // a cleared placeholder still counts
        const TDateTime inclusao = o.FieldByName("FOR_DATA_INCLUSAO").AsDateTime();

        forn.Insert();
        forn.FieldByName("FOR_CODIGO").SetAsInteger(*numero);
        forn.FieldByName("FOR_CODIGO_TIPO").SetAsInteger(2);
        forn.FieldByName("FOR_CODIGO_TIPOTRIBUTARIO").SetAsInteger(1);
        forn.FieldByName("FOR_UTILIZACAO_INTERNA").SetAsString("N");
        forn.FieldByName("FOR_PAGTO_SUSPENSO").SetAsString("N");
        forn.FieldByName("FOR_NOME").SetAsString(Trim(legado("FOR_DESCRICAO")));
        forn.FieldByName("FOR_NOME_FANTASIA")
            .SetAsString(
                Trim(Cortar(legado("FOR_DESCRICAO_ABREVIADA"), 20, forn.TableName(), "FOR_NOME_FANTASIA")));
        forn.FieldByName("FOR_UF_INSCRICAO_ESTADUAL").SetAsString(legado("FOR_ESTADO"));
        forn.FieldByName("FOR_MICRO_EMPRESA").SetAsString("N");
        forn.FieldByName("FOR_TRANSPORTADORA").SetAsString("N");
        forn.FieldByName("FOR_CNPJ_CIC").SetAsString(cnpj);
        if (DocumentoFicticio(forn.FieldByName("FOR_CNPJ_CIC").AsString()))
            forn.FieldByName("FOR_CNPJ_CIC").Clear();
        forn.FieldByName("FOR_TIPO").SetAsString(empresa ? "J" : "F");
        if (empresa) {
            forn.FieldByName("FOR_INSCRICAO_ESTADUAL")
                .SetAsString(SomenteNumeros(legado("FOR_INSCR_ESTADUAL")));
        } else {
            forn.FieldByName("FOR_RG").SetAsString(Trim(legado("FOR_INSCR_ESTADUAL")));
            forn.FieldByName("FOR_ORGAO_EMISSAO_RG").SetAsString("SSPMG");
        }
        forn.FieldByName("FOR_ATIVO").SetAsString("S");
        forn.FieldByName("FOR_DT_NASCIMENTO_FUNDACAO").SetAsDateTime(TDateTime{0});
        forn.FieldByName("FOR_DT_INCLUSAO").SetAsDateTime(inclusao.value > 0 ? inclusao : Date());
        forn.FieldByName("FOR_HR_INCLUSAO").SetAsDateTime(Time());
        forn.FieldByName("FOR_CODIGO_USUARIO_INC").SetAsInteger(0);
        // A supplier an earlier job stored, known by its code and confirmed by its name and tax
        // number, is not written again; another under its code is refused below, as before. Each
        // stored supplier answers for one legacy row only.
        const auto it = destino.fornecedores.find(*numero);
        const bool anterior = it != destino.fornecedores.end() &&
                              MesmoTexto(it->nome, forn.FieldByName("FOR_NOME").AsString()) &&
                              MesmoTexto(it->cnpj, forn.FieldByName("FOR_CNPJ_CIC").AsString());
        if (anterior) destino.fornecedores.erase(it);
        if (anterior) forn.Cancel();
        if (!anterior) forn.Post();
        // A refused supplier (an existing code, or two legacy codes with the same digits) gets
        // no links or contacts: they would attach to the supplier stored under that code.
        const bool recusado = !anterior && forn.ApplyUpdates(0) > 0;

        if (!recusado) {
            const int codigo = anterior ? *numero : forn.FieldByName("FOR_CODIGO").AsInteger();
            if (anterior) destino.LerDependentes(QR_DEST);
            // What the supplier found again already has: an earlier job may have stopped within it.
            QStringList completado;
            auto falta = [&](const QSet<QString>& ja, const QString& resto, const char* oque) {
                if (anterior && ja.contains(ChaveDoDono(codigo, resto))) return false;
                if (anterior) completado << oque;
                return true;
            };
            const QString endereco = Trim(legado("FOR_ENDERECO"));
            const QString numeroCasa = ExtrairNumero(endereco);
            const bool faltaRes = falta(destino.enderecos, "RES", "endereço RES");
            const bool faltaCob = falta(destino.enderecos, "COB", "endereço COB");
            if (faltaRes || faltaCob) {
                const int enderecoCorreio =
                    RegistrarEndereco(ExtrairLogradouro(endereco), Trim(legado("FOR_BAIRRO")),
                                      Trim(legado("FOR_CIDADE")), legado("FOR_ESTADO"), legado("FOR_CEP"));
                if (faltaRes) RegistrarEnderecoFornecedor(codigo, "RES", enderecoCorreio, numeroCasa);
                if (faltaCob) RegistrarEnderecoFornecedor(codigo, "COB", enderecoCorreio, numeroCasa);
            }

            // The contact routine's text: apostrophes as blanks, trimmed, cut to its column.
            auto texto = [](const QString& t) {
                return UpperAZ(Trim(Trim(QString(Trim(t)).replace('\'', ' ')).left(50)));
            };
            for (auto [coluna, tipo] : {std::pair{"FOR_FONE", 1}, {"FOR_FAX", 2}, {"FOR_CONTATO", 7}})
                if (!Trim(legado(coluna)).isEmpty() &&
                    falta(destino.contatos, QString::number(tipo) + '|' + texto(legado(coluna)), coluna))
                    RegistrarContatoFornecedor(codigo, tipo, legado(coluna));
            if (!Trim(legado("FOR_EMAIL")).isEmpty() &&
                falta(destino.contatos, "3|" + texto(legado("FOR_EMAIL")), "FOR_EMAIL"))
                RegistrarContatoFornecedor(codigo, 3, Trim(legado("FOR_EMAIL")));
            if (anterior)
                linha.JaNoDestino(
                    QString("fornecedor %1 já está no destino").arg(codigo) +
                    (completado.isEmpty() ? QString() : "; completado: " + completado.join(", ")));
        }

        TR_DESTINO.CommitRetaining();
        ReabrirSeCheio(forn);
        o.Next();
    }
}
