// Step 2: the legacy customers, with their postal address links, contacts, complement and
// references. A customer keeps the number its legacy code stands for as its code; one an earlier
// job stored gets only what it lacks.
#include "Padroes.h"

#include <QHash>
#include <QSet>

namespace {

// A legacy date is present when it is later than the zero date-time (NULL reads as zero).
bool Presente(TDateTime date) {
    // A negative value counts as absent too, just as the zero that NULL reads as does.
    return date.value > 0;
}

// The stored customer whose complement and references are written: they carry its stamp.
struct ClienteGravado {
    // The customer's code in the destination, together with the inclusion date and time that its
    // complement and reference rows copy.
    int codigo;
    TDateTime inclusao;
    TDateTime hora;
};

// The customer row of the current legacy customer, after the defaults of the new-record handler.
void PreencherCliente(TClientDataSet& cli, TClientDataSet& o, int codigo) {
    auto legado = [&o](const char* column) { return o.FieldByName(column).AsString(); };
    auto campo = [&cli](const char* column) -> TField& { return cli.FieldByName(column); };
    // Only digits are kept. For example, "123.456.789-01" leaves 11 digits and makes a natural
    // person, and 14 digits make a company. An empty tax number also counts as a natural person.
    const QString cnpj = Tfrm_Importacao::SomenteNumeros(legado("CLI_CNPJ_CIC"));
    const bool pessoaFisica = cnpj.size() <= 11; // a placeholder cleared below still counts
    const TDateTime nascimento = o.FieldByName("CLI_DATA_NASCIMENTO").AsDateTime();
    const TDateTime inclusao = o.FieldByName("CLI_DATA_INCLUSAO").AsDateTime();
    const TDateTime ultimaCompra = o.FieldByName("CLI_DATA_ULTIMA_COMPRA").AsDateTime();

    campo("CLI_CODIGO").SetAsInteger(codigo);
    campo("CLI_NOME").SetAsString(legado("CLI_DESCRICAO"));
    campo("CLI_CNPJ_CIC").SetAsString(cnpj);
    // The check reads back the value the field now holds. The type chosen above is kept even when
    // this clears the number.
    if (DocumentoFicticio(campo("CLI_CNPJ_CIC").AsString())) campo("CLI_CNPJ_CIC").Clear();
    campo("CLI_TIPO").SetAsString(pessoaFisica ? "F" : "J");
    if (pessoaFisica) {
        campo("CLI_RG").SetAsString(Trim(legado("CLI_INSCR_RG")));
        campo("CLI_ORGAO_EMISSAO_RG").SetAsString("SSPMG");
    } else {
        // For a company, the same legacy column becomes the state registration, reduced to digits.
        // For a person, it is the RG, trimmed, with a fixed issuer.
        campo("CLI_INSCRICAO_ESTADUAL").SetAsString(Tfrm_Importacao::SomenteNumeros(legado("CLI_INSCR_RG")));
    }
    // Only a legacy status that starts with 'L' gives 'A'. Any other status, an empty one
    // included, gives 'S'.
    campo("CLI_STATUS").SetAsString(legado("CLI_STATUS").startsWith('L') ? "A" : "S");
    campo("CLI_VLR_LIMITE").SetAsCurrency(o.FieldByName("CLI_LIMITE_CREDITO").AsCurrency());
    if (Presente(nascimento)) campo("CLI_DT_NASCIMENTO_FUNDACAO").SetAsDateTime(nascimento);
    // A missing inclusion date falls back to today. The inclusion time is always the current time.
    campo("CLI_DT_INCLUSAO").SetAsDateTime(Presente(inclusao) ? inclusao : Date());
    campo("CLI_HR_INCLUSAO").SetAsDateTime(Time());
    campo("CLI_MENSAGEM").SetAsString(legado("CLI_MENSAGEM"));
    if (Presente(ultimaCompra)) campo("CLI_DT_ULTIMA_COMPRA").SetAsDateTime(ultimaCompra);
    campo("CLI_CODIGO_CATEGORIA").SetAsInteger(1);
    campo("CLI_CODIGO_TIPO").SetAsInteger(1);
    campo("CLI_CODIGO_USUARIO").SetAsInteger(1);
    campo("CLI_CODIGO_TIPOTRIBUTARIO").SetAsInteger(1);
    campo("CLI_CODIGO_REGIAO").SetAsInteger(1);
    campo("CLI_NR_DIAS_PROTESTO").SetAsInteger(0);
    campo("CLI_PRAZO_CTACORRENTE_DIADOMES").SetAsInteger(0);
    campo("CLI_CODIGO_USUARIO_INC").SetAsInteger(0);
    campo("CLI_GRAU_INSTRUCAO").SetAsInteger(0);
    campo("CLI_NR_DIAS_CARENCIA").SetAsInteger(0);
    campo("CLI_PERC_DESCONTO").SetAsCurrency({});
    campo("CLI_ALTERADO").SetAsString("S");
    campo("CLI_COBRAR_TARIFA").SetAsString("S");
    campo("CLI_EMITE_NOTA").SetAsString("S");
    campo("CLI_VERIFICAR_DEBITOS_VENDA").SetAsString("S");
    campo("CLI_UTILIZACAO_INTERNA").SetAsString("N");
    campo("CLI_CORRENTISTA").SetAsString("N");
    campo("CLI_VALE_FRETE").SetAsString("N");
    campo("CLI_INFORMA_CENTRO_CUSTO_VENDA").SetAsString("N");
    campo("CLI_RETEM_IMPOSTOS_FEDERAIS").SetAsString("N");
    campo("CLI_RETEM_ISS").SetAsString("N");
    campo("CLI_SEXO").SetAsString("M");
}

// The customers an earlier job stored, read once when the step starts, and what each was given:
// a customer found again gets only what it lacks.
struct ClientesNoDestino {
    // The name and tax number confirm a match by code. The date and time become the stamp on rows
    // added for the customer.
    struct Cliente {
        QString nome, cnpj;
        TDateTime inclusao, hora;
    };
    QHash<int, Cliente> clientes;
    bool dependentesLidos = false;
    QSet<QString> enderecos;   // "customer|type"
    QSet<QString> contatos;    // "customer|type|TEXT"
    QSet<int> complementos;    // customer
    QSet<QString> referencias; // "customer|NAME"

    // Every stored customer is read once, keyed by code. If a code repeated, QHash::insert would
    // keep the last row read.
    void Ler(TIBQuery& q) {
        LerLinhas(
            q, "SELECT CLI_CODIGO, CLI_NOME, CLI_CNPJ_CIC, CLI_DT_INCLUSAO, CLI_HR_INCLUSAO FROM SCA_CLIENTE",
            [this](TIBQuery& r) {
                clientes.insert(r.FieldByName("CLI_CODIGO").AsInteger(),
                                {r.FieldByName("CLI_NOME").AsString(),
                                 r.FieldByName("CLI_CNPJ_CIC").AsString(),
                                 r.FieldByName("CLI_DT_INCLUSAO").AsDateTime(),
                                 r.FieldByName("CLI_HR_INCLUSAO").AsDateTime()});
            });
    }
    // Read at the first customer found again: a first run into an empty destination never reads them.
    void LerDependentes(TIBQuery& q) {
        // The flag makes the four reads below run at most once per step.
        if (dependentesLidos) return;
        dependentesLidos = true;
        LerLinhas(q, "SELECT ECL_CODIGO_CLIENTE, ECL_CODIGO_TIPO FROM SCA_ENDERECOCLIENTE",
                  [this](TIBQuery& r) {
                      enderecos.insert(ChaveDoDono(r.FieldByName("ECL_CODIGO_CLIENTE").AsInteger(),
                                                   Trim(r.FieldByName("ECL_CODIGO_TIPO").AsString())));
                  });
        LerLinhas(q, "SELECT CCI_CODIGO_CLIENTE, CCI_CODIGO_TIPO_CONTATO, CCI_NOME FROM SCA_CONTATOCLIENTE",
                  [this](TIBQuery& r) {
                      // Each key is the contact type, a '|' and the name trimmed and upper-cased,
                      // so it can be compared with what TextoDoContato produces.
                      contatos.insert(ChaveDoDono(r.FieldByName("CCI_CODIGO_CLIENTE").AsInteger(),
                                                  r.FieldByName("CCI_CODIGO_TIPO_CONTATO").AsString() + '|' +
                                                      UpperAZ(Trim(r.FieldByName("CCI_NOME").AsString()))));
                  });
        LerLinhas(q, "SELECT CCL_CODIGO_CLIENTE FROM SCA_COMPLEMENTOCLIENTE", [this](TIBQuery& r) {
            complementos.insert(r.FieldByName("CCL_CODIGO_CLIENTE").AsInteger());
        });
        LerLinhas(q, "SELECT RCL_CODIGO_CLIENTE, RCL_NOME FROM SCA_REFERENCIACLIENTE", [this](TIBQuery& r) {
            referencias.insert(ChaveDoDono(r.FieldByName("RCL_CODIGO_CLIENTE").AsInteger(),
                                           UpperAZ(Trim(r.FieldByName("RCL_NOME").AsString()))));
        });
    }
};

// A contact's text as the contact routine stores it, upper-cased for the comparison.
QString TextoDoContato(const QString& legado) {
    // For example, " o'neil@x " becomes "O NEIL@X": the first 50 characters are upper-cased and
    // trimmed, the apostrophe turns into a space, and the result is trimmed and upper-cased again.
    return UpperAZ(Trim(Trim(UpperAZ(legado.left(50))).replace('\'', ' ')));
}

} // namespace

// These defaults are set when Insert runs, before PreencherCliente. None of the four fields is set
// by that routine.
void Tfrm_Importacao::CDS_CLIENTENewRecord(TDataSet& dataSet) {
    dataSet.FieldByName("CLI_VENDA_SEMPRECTACORRENTE").SetAsString("N");
    dataSet.FieldByName("CLI_DESONERACAO_ICMS").SetAsString("N");
    dataSet.FieldByName("CLI_BLOQUEIASUSPENDE_AUTOMATICO").SetAsString("S");
    dataSet.FieldByName("CLI_ENVIA_PDV").SetAsString("S");
}

void Tfrm_Importacao::MigrarClientes() {
    TClientDataSet& o = CDS_ORIGEM_CLIENTE;
    o.Open();
    // An empty source returns before any destination dataset is opened or read.
    if (o.IsEmpty()) return;
    CDS_CLIENTE.Open();
    CDS_COMPLEMENTOCLIENTE.Open();
    CDS_REFERENCIACLIENTE.Open();
    auto legado = [&o](const char* column) { return o.FieldByName(column).AsString(); };
    ClientesNoDestino destino;
    // The stored customers are read before the loop, so customers inserted during this step are
    // never matched against themselves.
    destino.Ler(QR_DEST);

    o.First();
    while (!o.Eof()) {
        // The customer and all it is given are written, and committed, before a stop can land.
        auto linha = Tarefa.Linha(legado("CLI_CODIGO"));
        // A blank name is checked first, so such a row is left out even if its code is invalid.
        if (Trim(legado("CLI_DESCRICAO")).isEmpty()) {
            linha.DeixadaDeFora("nome em branco");
            o.Next();
            continue;
        }
        const std::optional<int> numero = NumeroDoCodigo(legado("CLI_CODIGO"));
        if (!numero) {
            linha.ComFalha(CodigoInvalido(o.FieldByName("CLI_CODIGO")));
            o.Next();
            continue;
        }
        // Pending events are handled here, between customers, before this customer's insert
        // begins.
        application_.ProcessMessages();

        // The row is inserted and filled even for a customer that may already exist, so the match
        // compares the values as the fields hold them: digits only, with a placeholder number
        // already cleared.
        CDS_CLIENTE.Insert();
        PreencherCliente(CDS_CLIENTE, o, *numero);
        // A customer an earlier job stored, known by its code and confirmed by its name and tax
        // number, is not written again; another under its code is refused below, as before. Each
        // stored customer answers for one legacy row only.
        std::optional<ClientesNoDestino::Cliente> anterior;
        if (auto it = destino.clientes.find(*numero);
            it != destino.clientes.end() &&
            MesmoTexto(it->nome, CDS_CLIENTE.FieldByName("CLI_NOME").AsString()) &&
            MesmoTexto(it->cnpj, CDS_CLIENTE.FieldByName("CLI_CNPJ_CIC").AsString())) {
            anterior = *it;
            // Removing the entry stops a second legacy row with the same code from matching. That
            // second row is posted and refused instead.
            destino.clientes.erase(it);
        }
        if (anterior) CDS_CLIENTE.Cancel();
        if (!anterior) CDS_CLIENTE.Post();
        // A refused customer (an existing code, or two legacy codes with the same digits) gets
        // nothing of its own: its dependants would attach to the customer stored under that code.
        if (anterior || CDS_CLIENTE.ApplyUpdates(0) == 0) {
            // A customer found again keeps its stored stamp. A new one takes the stamp just
            // posted.
            const ClienteGravado cliente =
                anterior ? ClienteGravado{*numero, anterior->inclusao, anterior->hora}
                         : ClienteGravado{CDS_CLIENTE.FieldByName("CLI_CODIGO").AsInteger(),
                                          CDS_CLIENTE.FieldByName("CLI_DT_INCLUSAO").AsDateTime(),
                                          CDS_CLIENTE.FieldByName("CLI_HR_INCLUSAO").AsDateTime()};
            if (anterior) destino.LerDependentes(QR_DEST);
            // What the customer found again already has: an earlier job may have stopped within it.
            QStringList completado;
            // For a new customer, the check always answers true and records nothing. For a
            // customer found again, it answers false when the key is already stored; otherwise it
            // notes the label in completado and answers true.
            auto falta = [&](const QSet<QString>& ja, const QString& resto, const char* oque) {
                if (anterior && ja.contains(ChaveDoDono(cliente.codigo, resto))) return false;
                if (anterior) completado << oque;
                return true;
            };

            const QString endereco = Trim(legado("CLI_ENDERECO"));
            const QString numeroCasa = ExtrairNumero(endereco);
            // For example, a customer found again that has "RES" but lacks "COB" gets only the COB
            // link. Both links point to one postal address registered here.
            const bool faltaRes = falta(destino.enderecos, "RES", "endereço RES");
            const bool faltaCob = falta(destino.enderecos, "COB", "endereço COB");
            // The postal address is registered only when at least one of the two links is missing.
            if (faltaRes || faltaCob) {
                const int enderecoCorreio =
                    RegistrarEndereco(ExtrairLogradouro(endereco), Trim(legado("CLI_BAIRRO")),
                                      Trim(legado("CLI_CIDADE")), legado("CLI_ESTADO"), legado("CLI_CEP"));
                if (faltaRes) RegistrarEnderecoCliente(cliente.codigo, "RES", enderecoCorreio, numeroCasa);
                if (faltaCob) RegistrarEnderecoCliente(cliente.codigo, "COB", enderecoCorreio, numeroCasa);
            }

            // Both phones are type 1 and the e-mail is type 3. A blank value is skipped. The
            // stored-key test uses TextoDoContato, so a contact that differs only in case or
            // apostrophes counts as present. The routine itself receives the raw legacy value.
            for (auto [coluna, tipo] : {std::pair{"CLI_FONE1", 1}, {"CLI_FONE2", 1}, {"CLI_EMAIL", 3}})
                if (!Trim(legado(coluna)).isEmpty() &&
                    falta(destino.contatos, QString::number(tipo) + '|' + TextoDoContato(legado(coluna)),
                          coluna))
                    RegistrarContatoCliente(cliente.codigo, tipo, legado(coluna));

            // A complement is written only when the father's name is present. For a customer found
            // again, it is written only when none is stored yet.
            const bool temComplemento = anterior && destino.complementos.contains(cliente.codigo);
            if (!Trim(legado("CLI_FILIACAO_PAI")).isEmpty() && !temComplemento) {
                if (anterior) completado << "complemento";
                TClientDataSet& ccl = CDS_COMPLEMENTOCLIENTE;
                ccl.Insert();
                // Each complement row draws its own key from the generator.
                ccl.FieldByName("CCL_PK_COMPLEMENTOCLIENTE")
                    .SetAsInteger(ProximoCodigo("GEN_CCL_PK_COMPLEMENTOCLIENTE"));
                ccl.FieldByName("CCL_CODIGO_CLIENTE").SetAsInteger(cliente.codigo);
                ccl.FieldByName("CCL_NOME_PAI").SetAsString(legado("CLI_FILIACAO_PAI"));
                ccl.FieldByName("CCL_NOME_MAE").SetAsString(legado("CLI_FILIACAO_MAE"));
                ccl.FieldByName("CCL_NOME_EMPRESA").SetAsString(legado("CLI_DESCRICAO_EMPRESA"));
                ccl.FieldByName("CCL_IMOVEL_PROPRIO").SetAsString("N");
                ccl.FieldByName("CCL_ESTADO_CIVIL").SetAsString("S");
                ccl.FieldByName("CCL_CODIGO_USUARIO_INC").SetAsInteger(0);
                ccl.FieldByName("CCL_TEMPO_RESIDENCIA").SetAsInteger(0);
                ccl.FieldByName("CCL_TEMPO_TRABALHA_EMPRESA").SetAsInteger(0);
                ccl.FieldByName("CCL_VLR_SALARIO").SetAsCurrency({});
                // The complement carries the customer's stamp, not the current time.
                ccl.FieldByName("CCL_DT_INCLUSAO").SetAsDateTime(cliente.inclusao);
                ccl.FieldByName("CCL_HR_INCLUSAO").SetAsDateTime(cliente.hora);
                ccl.Post();
                ccl.ApplyUpdates(0);
            }

            for (auto [nome, fone] : {std::pair{"CLI_DESCRICAO_REF1", "CLI_FONE_REF1"},
                                      {"CLI_DESCRICAO_REF2", "CLI_FONE_REF2"}}) {
                if (Trim(legado(nome)).isEmpty()) continue;
                TClientDataSet& rcl = CDS_REFERENCIACLIENTE;
                // The lookup uses the name cut to the column size, so it matches the name as a
                // shorter stored column holds it.
                const QString nomeRef = Cortar(Trim(legado(nome)), rcl.FieldByName("RCL_NOME").Size(),
                                               rcl.TableName(), "RCL_NOME");
                if (!falta(destino.referencias, UpperAZ(Trim(nomeRef)), nome)) continue;
                rcl.Insert();
                rcl.FieldByName("RCL_PK_REFERENCIACLIENTE")
                    .SetAsInteger(ProximoCodigo("GEN_RCL_PK_REFERENCIACL"));
                rcl.FieldByName("RCL_CODIGO_CLIENTE").SetAsInteger(cliente.codigo);
                rcl.FieldByName("RCL_TIPO").SetAsString("COM");
                rcl.FieldByName("RCL_NOME").SetAsString(Trim(legado(nome)));
                rcl.FieldByName("RCL_FONE1").SetAsString(Trim(legado(fone)));
                rcl.FieldByName("RCL_CODIGO_USUARIO_INC").SetAsInteger(0);
                rcl.FieldByName("RCL_DT_INCLUSAO").SetAsDateTime(cliente.inclusao);
                rcl.FieldByName("RCL_HR_INCLUSAO").SetAsDateTime(cliente.hora);
                rcl.Post();
                rcl.ApplyUpdates(0);
            }
            // A customer found again is reported as already in the destination, together with the
            // list of parts this run added.
            if (anterior)
                linha.JaNoDestino(
                    QString("cliente %1 já está no destino").arg(cliente.codigo) +
                    (completado.isEmpty() ? QString() : "; completado: " + completado.join(", ")));
        }

        // The commit runs for every legacy row that reaches this point, a refused customer
        // included.
        TR_DESTINO.CommitRetaining();
        ReabrirSeCheio(CDS_CLIENTE);
        ReabrirSeCheio(CDS_COMPLEMENTOCLIENTE);
        ReabrirSeCheio(CDS_REFERENCIACLIENTE);
        o.Next();
    }
}
