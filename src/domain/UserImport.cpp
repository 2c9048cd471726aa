/*
 * Turns a CSV file of users into accounts in three stages. read() and parse() decode the bytes and
 * map the header to the four required columns. plan() checks each row against the database, the
 * administrator's B1, B2 and B4 rights and the rest of the file, and decides Create, Update, Skip
 * or Refuse. apply() carries out the Create and Update entries through UserAccounts. Each created
 * user gets a generated initial password, written to an owner-only passwords file beside the
 * import as soon as that user is stored. Rights are read again in apply(), so an older plan is
 * checked against the current rights.
 */
#include "UserImport.h"

#include "InitialPassword.h"
#include "UserAccounts.h"
#include "clsUsuario.h"

#include "core/Cp1252.h"
#include "core/CsvRecords.h"
#include "core/CsvText.h"
#include "core/PrivateFiles.h"
#include "core/ServerName.h"
#include "core/Values.h"
#include "data/ColumnWidths.h"
#include "data/DataSource.h"
#include "data/ResultSet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include <fcntl.h>
#include <unistd.h>

namespace {

// kColumns is the count of columns. It sizes kCaption and the position table in parse().
enum Column { kUser, kName, kEmail, kProfiles, kColumns };

const QString kSinB1 = QStringLiteral("No tiene permiso de dar de alta usuarios (B1).");
const QString kSinB2 = QStringLiteral("No tiene permiso de modificar usuarios (B2).");
const QString kSinB4 = QStringLiteral("No tiene permiso de asignar perfiles (B4).");

// The captions the refusals name the columns by.
const char* const kCaption[kColumns] = {"Usuario", "Nombre", "Correo", "Perfiles"};

// A header's caption without case, accents, blanks or punctuation.
QString bare(const QString& caption)
{
    // NFD splits each accent into a separate mark, and isLetterOrNumber drops it. So "Correo
    // electrónico" becomes correoelectronico.
    QString out;
    for (QChar c : caption.normalized(QString::NormalizationForm_D))
        if (c.isLetterOrNumber())
            out += c.toLower();
    return out;
}

int columnOf(const QString& caption)
{
    static const QHash<QString, int> known{
        {QStringLiteral("usuario"), kUser},        {QStringLiteral("user"), kUser},
        {QStringLiteral("clavedeusuario"), kUser}, {QStringLiteral("login"), kUser},
        {QStringLiteral("nombre"), kName},         {QStringLiteral("descripcion"), kName},
        {QStringLiteral("name"), kName},           {QStringLiteral("nombrecompleto"), kName},
        {QStringLiteral("correo"), kEmail},        {QStringLiteral("correoelectronico"), kEmail},
        {QStringLiteral("email"), kEmail},         {QStringLiteral("mail"), kEmail},
        {QStringLiteral("perfiles"), kProfiles},   {QStringLiteral("perfil"), kProfiles},
        {QStringLiteral("profiles"), kProfiles},
    };
    // Returns -1 for a caption it does not know. Matching uses the bare form, so "Clave de
    // usuario" finds kUser and "E-mail" finds kEmail.
    return known.value(bare(caption), -1);
}

Notice refused(const QString& text)
{
    return Notice::information(text, QStringLiteral("Importar usuarios"));
}

QString joinedLines(const QList<int>& lines)
{
    QStringList out;
    for (int l : lines)
        out << QString::number(l);
    return out.join(QStringLiteral(", "));
}

bool hasControl(const QString& text)
{
    // Catches control characters and also the Unicode line and paragraph separators, any of which
    // would break a value across lines.
    for (QChar c : text)
        if (c.category() == QChar::Other_Control || c == QChar(0x2028) || c == QChar(0x2029))
            return true;
    return false;
}

QChar firstUnencodable(const QString& text)
{
    // Cp1252::fromUnicode gives a negative value for a character that has no byte. A null QChar
    // means every character fits.
    for (QChar c : text)
        if (Cp1252::fromUnicode(c) < 0)
            return c;
    return QChar();
}

bool validEmail(const QString& email)
{
    // Requires dot-separated atoms before the @, and at least two dot-separated labels after it,
    // none starting or ending with a hyphen. An address over 254 characters fails before the
    // pattern is tried.
    static const QRegularExpression shape(QStringLiteral(
        "^[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(\\.[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+)*"
        "@([A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?\\.)+[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?$"));
    return email.size() <= 254 && shape.match(email).hasMatch();
}

} // namespace

int UserImport::Plan::count(Action action) const
{
    // Each comparison adds 0 or 1.
    int n = 0;
    for (const Entry& e : entries)
        n += e.action == action;
    return n;
}

UserImport::File UserImport::read(const QString& path)
{
    File file;
    QFile in(path);
    const QFileInfo info(path);
    // Each check returns a File holding only a refusal. A file larger than kLargestFile is refused
    // before any byte is read.
    if (!info.isFile()) {
        file.refusal =
            refused(QStringLiteral("No existe el archivo %1.").arg(QDir::toNativeSeparators(path)));
        return file;
    }
    if (info.size() > kLargestFile) {
        file.refusal = refused(QStringLiteral("El archivo %1 pasa de %2 MB; divídalo en varios.")
                                   .arg(QDir::toNativeSeparators(path))
                                   .arg(kLargestFile / (1024 * 1024)));
        return file;
    }
    if (!in.open(QIODevice::ReadOnly)) {
        file.refusal = refused(QStringLiteral("No se puede leer el archivo %1: %2")
                                   .arg(QDir::toNativeSeparators(path), in.errorString()));
        return file;
    }
    return parse(in.readAll());
}

UserImport::File UserImport::parse(const QByteArray& bytes)
{
    File file;
    // A workbook is a zip (xlsx) or a compound document (xls), whatever its name says.
    if (bytes.startsWith("PK\x03\x04") || bytes.startsWith("\xD0\xCF\x11\xE0")) {
        file.refusal = refused(QStringLiteral(
            "El archivo es un libro de Excel, no un archivo CSV. Ábralo en Excel y guárdelo con \"Guardar "
            "como\" en el formato CSV (delimitado por comas); luego importe ese archivo."));
        return file;
    }
    // A UTF-16 file is refused rather than decoded.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        file.refusal = refused(QStringLiteral(
            "El archivo está en UTF-16 (\"Texto Unicode\"). Guárdelo como CSV UTF-8 o CSV (delimitado por "
            "comas) e impórtelo de nuevo."));
        return file;
    }
    QString text;
    // A UTF-8 byte-order mark is stripped, and the rest is taken as UTF-8.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(bytes.mid(3));
        file.encoding = QStringLiteral("UTF-8");
    } else {
        // Without that mark, a UTF-8 decode is tried. If it meets any invalid sequence, the whole
        // file is decoded again as Windows-1252 and reported that way.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = utf8(bytes);
        file.encoding = QStringLiteral("UTF-8");
        if (utf8.hasError()) {
            text = Cp1252::decode(bytes);
            file.encoding = QStringLiteral("Windows-1252");
        }
    }

    // The separator is worked out from the text itself. No records at all means the header is
    // missing too.
    QList<CsvRecords::Record> all = CsvRecords::read(text, CsvRecords::separatorOf(text));
    if (all.isEmpty()) {
        file.refusal = refused(QStringLiteral("El archivo está vacío: le falta el renglón de encabezado."));
        return file;
    }
    const CsvRecords::Record header = all.takeFirst();
    int position[kColumns] = {-1, -1, -1, -1};
    for (int i = 0; i < header.fields.size(); ++i) {
        const int column = columnOf(header.fields.at(i));
        if (column < 0)
            continue; // other columns are the administrator's own notes
        // A known caption seen twice is refused, naming the column and the header's line.
        if (position[column] >= 0) {
            file.refusal =
                refused(QStringLiteral("La columna «%1» aparece dos veces en el encabezado (línea %2).")
                            .arg(QString::fromUtf8(kCaption[column]))
                            .arg(header.line));
            return file;
        }
        position[column] = i;
    }
    QStringList missing;
    // All four columns are required, and every missing one is named in one refusal, for example
    // «Correo», «Perfiles».
    for (int c = 0; c < kColumns; ++c)
        if (position[c] < 0)
            missing << QStringLiteral("«%1»").arg(QString::fromUtf8(kCaption[c]));
    if (!missing.isEmpty()) {
        file.refusal =
            refused(QStringLiteral(
                        "Falta la columna %1 en el encabezado (línea %2). El archivo necesita las columnas "
                        "Usuario, Nombre, Correo y Perfiles.")
                        .arg(missing.join(QStringLiteral(", ")))
                        .arg(header.line));
        return file;
    }

    file.rows.reserve(all.size());
    for (const CsvRecords::Record& r : std::as_const(all)) {
        Row row;
        row.line = r.line;
        // value() gives an empty string past the end of a short row, so that row still reaches the
        // plan, where its problem refuses it.
        row.user = r.fields.value(position[kUser]);
        row.name = r.fields.value(position[kName]);
        row.email = r.fields.value(position[kEmail]);
        row.profiles = r.fields.value(position[kProfiles]);
        // Only one problem is kept: unclosed quotes win over a field-count mismatch.
        if (r.unclosed)
            row.problem = QStringLiteral("Unas comillas abiertas en esta línea no se cierran.");
        else if (r.fields.size() < header.fields.size())
            row.problem = QStringLiteral("Tiene %1 campos y el encabezado %2.")
                              .arg(r.fields.size())
                              .arg(header.fields.size());
        else if (r.fields.size() > header.fields.size())
            row.problem = QStringLiteral("Tiene %1 campos y el encabezado %2; un valor con comas va entre "
                                         "comillas.")
                              .arg(r.fields.size())
                              .arg(header.fields.size());
        file.rows << row;
    }
    return file;
}

struct UserImport::Permissions
{
    bool create = false;   // B1, "Nuevo Usuario"
    bool update = false;   // B2, "Modificar Usuario"
    bool profiles = false; // B4, the profile buttons
};

UserImport::Permissions UserImport::permissions()
{
    const auto has = [this](const char* option) {
        // Each right is asked of the logged-in actor under the codes US and B.
        return m_actor.TienePermiso(QStringLiteral("US"), QStringLiteral("B"), QString::fromLatin1(option));
    };
    return {has("B1"), has("B2"), has("B4")};
}

namespace {

// What the plan reads once from the database.
struct Known
{
    QHash<QString, QPair<QString, QString>> users; // key -> stored name and e-mail
    QHash<qlonglong, QString> systems;             // profile -> system
    ColumnWidths widths;
    // Zero means no width is known for the column.
    int userWidth = 0; // the user's name is also written to hpwd and perfil_usuarios
};

int tighter(int a, int b)
{
    // Zero stands for no limit: tighter(0, 20) is 20, tighter(30, 20) is 20, and two zeros stay 0.
    return a == 0 ? b : (b == 0 ? a : qMin(a, b));
}

} // namespace

UserImport::Plan UserImport::plan(const QList<Row>& rows, bool updateExisting)
{
    Known known;
    ResultSet stored;
    DbError error;
    // If the read fails, the loop below does nothing. Every row is then refused with the error.
    const bool usersRead =
        m_source && m_source->runQuietly(QStringLiteral(" Select usuario, descripcion, email from usuarios "),
                                         &stored, &error);
    for (qsizetype i = 0; usersRead && i < stored.rows.size(); ++i) {
        const QVariantList r = stored.rows.row(i);
        known.users.insert(ServerName::key(r.value(0).toString()),
                           {r.value(1).toString(), r.value(2).toString()});
    }
    ResultSet profiles;
    // Both reads share error, so the message shown is the one from the last failure.
    const bool profilesRead =
        m_source &&
        m_source->runQuietly(QStringLiteral(" Select idPerfil, sistema from perfiles "), &profiles, &error);
    for (qsizetype i = 0; profilesRead && i < profiles.rows.size(); ++i) {
        const QVariantList r = profiles.rows.row(i);
        known.systems.insert(r.value(0).toLongLong(), r.value(1).toString());
    }
    known.widths = ColumnWidths::of(m_source, QStringLiteral("usuarios"));
    // The user name must fit the narrowest of the three usuario columns. For example, widths 20, 0
    // and 15 give 15.
    known.userWidth = tighter(
        tighter(known.widths.limit(QStringLiteral("usuario")),
                ColumnWidths::of(m_source, QStringLiteral("hpwd")).limit(QStringLiteral("usuario"))),
        ColumnWidths::of(m_source, QStringLiteral("perfil_usuarios")).limit(QStringLiteral("usuario")));
    // Rights are read once for the whole plan.
    const Permissions may = permissions();

    // Lines are grouped by the key of the trimmed name before any row is judged. So every copy of
    // a repeated user is refused, not only the later ones.
    QHash<QString, QList<int>> lines;
    for (const Row& r : rows)
        lines[ServerName::key(r.user.trimmed())] << r.line;

    Plan plan;
    plan.entries.reserve(rows.size());
    for (const Row& r : rows) {
        Entry e;
        e.line = r.line;
        e.user = r.user.trimmed();
        e.name = r.name.trimmed();
        e.email = r.email.trimmed();
        // Copies e into the plan as Refuse. Each caller continues at once, so each row adds
        // exactly one entry.
        const auto refuse = [&](const QString& reason) {
            e.action = Action::Refuse;
            e.reason = reason;
            plan.entries << e;
        };
        // Parse problems come first, then the database check. A broken line is refused for its own
        // reason even when the database could not be read.
        if (!r.problem.isEmpty()) {
            refuse(r.problem);
            continue;
        }
        if (!usersRead || !profilesRead) {
            refuse(QStringLiteral("No se pudo consultar la base de datos: %1").arg(error.message));
            continue;
        }
        const QList<int>& same = lines.value(ServerName::key(e.user));
        if (same.size() > 1) {
            refuse(QStringLiteral("El usuario aparece más de una vez en el archivo (líneas %1).")
                       .arg(joinedLines(same)));
            continue;
        }
        if (e.user.isEmpty()) {
            refuse(QStringLiteral("Falta el usuario."));
            continue;
        }
        if (std::any_of(e.user.begin(), e.user.end(), [](QChar c) { return c.isSpace(); })) {
            refuse(QStringLiteral("El usuario no debe contener espacios."));
            continue;
        }
        // The user, name and e-mail each go through the same checks in order: control characters,
        // characters Windows-1252 cannot hold, then the column width. The first field that fails
        // stops the loop.
        const struct
        {
            Column column;
            const QString& value;
            int limit;
        } fields[] = {
            {kUser, e.user, known.userWidth},
            {kName, e.name, known.widths.limit(QStringLiteral("descripcion"))},
            {kEmail, e.email, known.widths.limit(QStringLiteral("email"))},
        };
        QString problem;
        for (const auto& f : fields) {
            const QString caption = QString::fromUtf8(kCaption[f.column]);
            const QChar bad = firstUnencodable(f.value);
            if (hasControl(f.value))
                problem =
                    QStringLiteral("El campo «%1» contiene un salto de línea u otro carácter de control.")
                        .arg(caption);
            else if (!bad.isNull())
                problem =
                    QStringLiteral("El campo «%1» contiene el carácter «%2», que la base de datos no puede "
                                   "guardar.")
                        .arg(caption, QString(bad));
            else if (!ColumnWidths::fits(f.value, f.limit))
                problem = QStringLiteral("El campo «%1» admite como máximo %2 caracteres y tiene %3.")
                              .arg(caption)
                              .arg(f.limit)
                              .arg(f.value.size());
            if (!problem.isEmpty())
                break;
        }
        // An empty name is refused. An empty e-mail is allowed; only a non-empty one is checked
        // for its shape.
        if (problem.isEmpty() && e.name.isEmpty())
            problem = QStringLiteral("Falta el nombre.");
        if (problem.isEmpty() && !e.email.isEmpty() && !validEmail(e.email))
            problem = QStringLiteral("El correo «%1» no es una dirección válida.").arg(e.email);
        if (!problem.isEmpty()) {
            refuse(problem);
            continue;
        }

        // An existing user never reaches the profile checks, so their Perfiles cell is ignored
        // whatever it holds.
        const auto existing = known.users.constFind(ServerName::key(e.user));
        if (existing != known.users.constEnd()) {
            if (!updateExisting) {
                e.action = Action::Skip;
                e.reason = QStringLiteral("Ya existe; no se modifica.");
            } else if (existing->first == e.name && existing->second == e.email) {
                e.action = Action::Skip;
                e.reason = QStringLiteral("Ya existe con ese nombre y correo.");
            } else if (!may.update) {
                refuse(kSinB2);
                continue;
            } else {
                e.action = Action::Update;
                QStringList changes;
                if (existing->first != e.name)
                    changes << QStringLiteral("nombre «%1» → «%2»").arg(existing->first, e.name);
                if (existing->second != e.email)
                    changes << QStringLiteral("correo «%1» → «%2»").arg(existing->second, e.email);
                e.reason = changes.join(QStringLiteral("; "));
            }
            plan.entries << e;
            continue;
        }

        // Profile numbers are split on any whitespace. bySystem keeps the first profile seen for
        // each system key.
        QHash<QString, qlonglong> bySystem;
        for (const QString& token :
             r.profiles.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
            bool number = false;
            // A token longer than nine characters is refused without parsing, and so are zero and
            // negative numbers.
            const qlonglong id = token.size() <= 9 ? token.toLongLong(&number) : 0;
            if (!number || id <= 0) {
                problem = QStringLiteral("El perfil «%1» no es un número de perfil.").arg(token);
                break;
            }
            // A profile repeated in the same cell is ignored, not refused.
            if (e.profiles.contains(id))
                continue;
            const auto system = known.systems.constFind(id);
            if (system == known.systems.constEnd()) {
                problem = QStringLiteral("No existe el perfil %1.").arg(id);
                break;
            }
            const QString key = ServerName::key(system.value());
            // Example: profiles 4 and 9 of the same system refuse the row and name both numbers.
            if (bySystem.contains(key)) {
                problem =
                    QStringLiteral("Los perfiles %1 y %2 son del mismo sistema (%3); un usuario tiene un "
                                   "perfil por sistema.")
                        .arg(bySystem.value(key))
                        .arg(id)
                        .arg(system.value().trimmed());
                break;
            }
            bySystem.insert(key, id);
            e.profiles << id;
        }
        // Refusals come in this order: a profile problem, then a missing B1, then B4, which counts
        // only when the row names profiles.
        if (!problem.isEmpty())
            refuse(problem);
        else if (!may.create)
            refuse(kSinB1);
        else if (!e.profiles.isEmpty() && !may.profiles)
            refuse(kSinB4);
        else {
            e.action = Action::Create;
            plan.entries << e;
        }
    }
    return plan;
}

QString UserImport::passwordsFileFor(const QString& importedPath)
{
    const QFileInfo info(importedPath);
    // Example: altas.csv gives altas-contraseñas.csv in the same folder. completeBaseName keeps
    // everything before the last dot.
    return info.dir().filePath(info.completeBaseName() + QStringLiteral("-contraseñas.csv"));
}

namespace {

// The passwords file, made readable by its owner only before a byte is in it, and never over another.
class PasswordsFile
{
public:
    bool open(const QString& path, QString* error)
    {
        // O_EXCL makes the call fail if the file exists, so an earlier import's passwords are
        // never overwritten. Mode 0600 applies from the moment of creation.
        const int fd =
            ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            *error = errno == EEXIST
                         ? QStringLiteral("Ya existe el archivo %1 de una importación anterior; guárdelo en "
                                          "otro lugar o bórrelo e importe de nuevo.")
                               .arg(QDir::toNativeSeparators(path))
                         : QStringLiteral("No se puede crear el archivo %1: %2")
                               .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(strerror(errno)));
            return false;
        }
        // Once open succeeds, QFile owns the descriptor and closes it. If it fails, the descriptor
        // is closed here.
        if (!m_file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            *error = m_file.errorString();
            return false;
        }
        // A spreadsheet reads UTF-8 only after its byte-order mark.
        return m_file.write("\xEF\xBB\xBF") == 3 && write(QStringLiteral("Usuario,Contraseña\r\n"));
    }

    // One user's line, on disk before the next user is created.
    bool add(const QString& user, const QString& password)
    {
        // The user goes through CsvText::field, and the password is always quoted.
        return write(CsvText::field(user) + QLatin1Char(',') + CsvText::quoted(password) +
                     QStringLiteral("\r\n"));
    }

    bool finish()
    {
        // fsync after flush, so the passwords are on disk before the import reports. The file is
        // closed whether or not that succeeded.
        const bool ok = m_file.flush() && ::fsync(m_file.handle()) == 0;
        m_file.close();
        return ok;
    }

private:
    bool write(const QString& text)
    {
        const QByteArray bytes = text.toUtf8();
        // A short write or a failed flush fails the line, and apply() then halts.
        return m_file.write(bytes) == bytes.size() && m_file.flush();
    }

    QFile m_file;
};

} // namespace

UserImport::Result UserImport::apply(const Plan& plan, const QString& importedPath,
                                     const std::atomic<bool>* stop, const Progress& progress)
{
    Result result;
    QList<const Entry*> work;
    // Only Create and Update entries are worked; Skip and Refuse add nothing to the result.
    for (const Entry& e : plan.entries)
        if (e.action == Action::Create || e.action == Action::Update)
            work << &e;
    // With nothing to do, the result is empty and no passwords file is made.
    if (work.isEmpty())
        return result;

    const Permissions may = permissions();
    PasswordsFile passwords;
    InitialPassword::Rules rules;
    QDate expires;
    // Password rules, the passwords file and the expiry are prepared only when some user will be
    // created. An import that only updates writes no file.
    if (plan.count(Action::Create) > 0) {
        rules = InitialPassword::read(m_source);
        // A trial password with an empty user name tests whether the rules can be met at all,
        // before any user is made.
        if (InitialPassword::make(rules, QString()).isEmpty()) {
            result.refusal = refused(QStringLiteral("La política de contraseñas pide más caracteres de los "
                                                    "que caben en la contraseña (%1); no "
                                                    "se puede generar ninguna.")
                                         .arg(rules.maxLength));
            return result;
        }
        result.passwordsFile = passwordsFileFor(importedPath);
        QString error;
        if (!passwords.open(result.passwordsFile, &error)) {
            result.refusal = refused(error);
            result.passwordsFile.clear();
            return result;
        }
        // Every user created in this run gets the same expiry, computed once from the actor's days
        // of validity.
        expires = UserAccounts::expiry(m_actor.Vigencia(), QDate::currentDate());
    }

    UserAccounts accounts(m_source, &m_actor);
    const QString today = Values::dateYmd(QDate::currentDate());
    int index = 0;
    bool halt = false;
    for (const Entry* e : std::as_const(work)) {
        Done d{e->line, e->user, e->action, false, QString()};
        // The stop is checked before each entry. After a halt or a stop, each remaining entry is
        // still listed as not done.
        if (halt || (stop && stop->load())) {
            result.stopped = true;
            d.reason = QStringLiteral("No se hizo: la importación se detuvo.");
            ++result.notDone;
            result.entries << d;
            continue;
        }
        UserAccounts::Outcome out;
        if (e->action == Action::Create) {
            // The rights read at the start of apply() are checked again for each entry.
            if (!may.create || (!e->profiles.isEmpty() && !may.profiles)) {
                out.notice = refused(may.create ? kSinB4 : kSinB1);
            } else {
                // The user reads through this import's source. SetPwd takes the generated password
                // before create() stores it.
                clsUsuario user([this] { return m_source; });
                user.SetUsuario(e->user);
                user.SetDescripcion(e->name);
                user.SetEmail(e->email);
                const QString password = InitialPassword::make(rules, e->user);
                user.SetPwd(password);
                user.SetExpiracion(Values::dateYmd(expires));
                user.SetFechaCambio(today);
                user.SetMotivoCambio(QString());
                user.SethoraDeBloqueo(QStringLiteral("19000101"));
                user.SetbloqueadoPorIntentos(QStringLiteral("0"));
                out = accounts.create(user, e->profiles);
                // The password line is written only after the transaction has committed.
                if (out.done && !passwords.add(e->user, password)) {
                    // The user stands with a password nobody knows: say so, and make no other.
                    halt = true;
                    result.refusal = refused(
                        QStringLiteral("El usuario %1 quedó creado pero su contraseña no se pudo escribir en "
                                       "%2; la importación se detuvo.")
                            .arg(e->user, QDir::toNativeSeparators(result.passwordsFile)));
                }
            }
        } else if (!may.update) {
            out.notice = refused(kSinB2);
        } else {
            out = accounts.updateNameAndMail(e->user, e->name, e->email);
        }
        d.done = out.done;
        if (out.done)
            ++(e->action == Action::Create ? result.created : result.updated);
        else {
            ++result.failed;
            // The reason is chosen from the most specific case down: user exists, user missing, a
            // notice, then the database error's message.
            d.reason = out.exists           ? QStringLiteral("Ese usuario ya existe")
                       : out.missing        ? QStringLiteral("El usuario %1 ya no existe.").arg(e->user)
                       : out.notice.isSet() ? out.notice.text
                                            : out.error.message;
        }
        result.entries << d;
        // Progress counts only entries that were attempted. With 10 entries and a stop after 4,
        // the last report is 4 of 10.
        if (progress)
            progress(++index, int(work.size()));
    }
    // finish() runs only when a passwords file was opened. Its failure is reported unless an
    // earlier refusal has already been set.
    if (!result.passwordsFile.isEmpty() && !passwords.finish() && !result.refusal.isSet())
        result.refusal = refused(QStringLiteral("No se pudo terminar de escribir el archivo %1.")
                                     .arg(QDir::toNativeSeparators(result.passwordsFile)));
    return result;
}
