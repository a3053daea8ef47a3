// The Debian package the build makes (cpack): its dependencies, its layout, and the programs run
// from the package's files unpacked into a scratch folder.

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

// Runs a tool to its end and returns its standard output followed by its standard error. The
// status is the exit code, or -1 if it did not start, ran out of time or crashed. The child
// inherits the test's own environment.
QString output(const QString& program, const QStringList& arguments, int* status)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(180000)) {
        p.kill();
        p.waitForFinished();
        *status = -1;
        return {};
    }
    *status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // Error text is appended, so a test that compares the result exactly also demands that the
    // program stays silent on standard error.
    return QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
}

// Building the package is slow, so it happens once. The tests only read the package, and those
// that unpack it use a folder each.
class PackageTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        ASSERT_TRUE(s_dir->isValid());
        int status = 0;
        // The -B folder receives cpack's output, so the package from this run is the only one the
        // search below can find.
        const QString log =
            output(QStringLiteral(MONVISTA_CPACK),
                   {"-G", "DEB", "--config", QStringLiteral(MONVISTA_BUILD_DIR) + "/CPackConfig.cmake", "-B",
                    s_dir->path()},
                   &status);
        ASSERT_EQ(status, 0) << log.toStdString();
        const QStringList debs = QDir(s_dir->path()).entryList({"monvista_*.deb"}, QDir::Files);
        // With none or several the test could not tell which package to examine, so cpack's log is
        // shown instead.
        ASSERT_EQ(debs.size(), 1) << log.toStdString();
        s_deb = new QString(QDir(s_dir->path()).filePath(debs.constFirst()));
    }

    // If the set-up stopped early, s_deb is still null, and deleting a null pointer does nothing.
    static void TearDownTestSuite()
    {
        delete s_deb;
        delete s_dir;
        s_deb = nullptr;
        s_dir = nullptr;
    }

    static QTemporaryDir* s_dir;
    // The full path of the package, since the folder listing gives bare file names.
    static QString* s_deb;
};

QTemporaryDir* PackageTest::s_dir = nullptr;
QString* PackageTest::s_deb = nullptr;

TEST_F(PackageTest, NamesItsVersionAndTheRuntimePackagesItNeeds)
{
    // The closing underscore ends the version, so a package of version 1.20 does not pass for 1.2.
    EXPECT_TRUE(QFileInfo(*s_deb).fileName().startsWith("monvista_" MONVISTA_VERSION "_"))
        << s_deb->toStdString();
    int status = 0;
    const QString depends = output("dpkg-deb", {"--field", *s_deb, "Depends"}, &status);
    ASSERT_EQ(status, 0) << depends.toStdString();
    QStringList names;
    // An entry such as " libqt6core6 (>= 6.4)" is trimmed and cut at its first blank, which leaves
    // "libqt6core6". Of alternatives written "a | b" only the first name is kept.
    for (const QString& item : depends.split(u','))
        names << item.trimmed().section(u' ', 0, 0);
    // Names must match as a whole, so libqt6sql6-sqlite does not stand in for libqt6sql6. The SQL
    // drivers, the font and the translations are loaded at run time, so a scan of linked libraries
    // would not reveal them.
    for (const char* needed :
         {"libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6sql6", "libqt6network6", "libqt6sql6-sqlite",
          "libqt6sql6-psql", "fonts-wqy-microhei", "qt6-translations-l10n"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(needed))) << needed << " in " << depends.toStdString();
    EXPECT_EQ(output("dpkg-deb", {"--field", *s_deb, "Version"}, &status).trimmed(), MONVISTA_VERSION);
}

TEST_F(PackageTest, HoldsTheInstalledLayout)
{
    int status = 0;
    const QString contents = output("dpkg-deb", {"--contents", *s_deb}, &status);
    ASSERT_EQ(status, 0) << contents.toStdString();
    // Each line of the listing ends with the path, so the appended line end keeps a longer name
    // such as libmonvista.so.1 from matching.
    for (const char* path :
         {"./usr/bin/monvista-host", "./usr/bin/monvista-cti-host", "./usr/lib/monvista/libmonvista.so",
          "./usr/lib/monvista/libmonvista_cti.so", "./usr/lib/monvista/libplatform_core.so",
          "./usr/share/monvista/Image/AgentStatus1.bmp", "./usr/share/applications/monvista-host.desktop",
          "./usr/share/icons/hicolor/scalable/apps/monvista-host.svg",
          "./usr/share/man/man1/monvista-host.1.gz", "./usr/share/man/man1/monvista-centre.1.gz",
          "./usr/share/applications/monvista-centre.desktop", "./usr/share/doc/monvista/copyright",
          "./usr/share/doc/monvista/changelog.gz"})
        EXPECT_TRUE(contents.contains(QString::fromLatin1(path) + u'\n')) << path;
    // The slash ties the match to the start of a file or folder name, at any depth.
    EXPECT_FALSE(contents.contains("/test_")) << "tests are not shipped";
    EXPECT_FALSE(contents.contains("/bench_")) << "benchmarks are not shipped";
}

// The private libraries need no ldconfig, so there is no maintainer script at all; and the
// Debian package checker finds no error and no warning (its notes are left to read).
TEST_F(PackageTest, LintianFindsNothingWrongAndThereAreNoMaintainerScripts)
{
    int status = 0;
    const QString control = output("dpkg-deb", {"--info", *s_deb}, &status);
    ASSERT_EQ(status, 0) << control.toStdString();
    // The whole --info text is searched, control fields included, so even a package description
    // that mentions one of these words would fail.
    for (const char* script : {"postinst", "postrm", "preinst", "prerm"})
        EXPECT_FALSE(control.contains(QString::fromLatin1(script))) << script << "\n"
                                                                    << control.toStdString();

    // A sanitizer build's package only carries that build to the tests; the release build's
    // package is the one shipped and checked.
    if (MONVISTA_SANITIZED)
        GTEST_SKIP() << "a sanitizer build's package is not checked by lintian";
    // A limit of 0 makes lintian print every occurrence of a tag instead of cutting the list
    // short.
    const QString report = output("lintian", {"--tag-display-limit", "0", *s_deb}, &status);
    // Only -1 is refused here, because lintian can report its findings through a nonzero exit
    // code. The lines of the report decide below.
    ASSERT_NE(status, -1) << "lintian (scripts/install-deps.sh installs it) did not run";
    QStringList findings;
    for (const QString& line : report.split(u'\n')) {
        if (line.startsWith("E: ") || line.startsWith("W: "))
            findings << line;
    }
    EXPECT_TRUE(findings.isEmpty()) << findings.join(u'\n').toStdString();
}

// The man pages' option lists are written from the programs' own help when they are built.
TEST_F(PackageTest, EachManPageListsEveryOptionItsProgramsHelpShows)
{
    // A separate folder from the one used by the run test, so neither sees files unpacked by the
    // other.
    const QString root = s_dir->filePath("man-root");
    int status = 0;
    const QString log = output("dpkg-deb", {"-x", *s_deb, root}, &status);
    ASSERT_EQ(status, 0) << log.toStdString();
    // The page is made from the help, so an option lost from the help would vanish from both
    // unnoticed. These fixed names catch that; a program without an entry skips the check.
    const std::map<QString, QStringList> mustShow{
        {"monvista-host", {"--centre", "--worker", "--use-type"}},
        {"monvista-cti-host", {"--centre", "--worker", "--interface", "--cti-port"}},
        {"monvista-centre", {"--listen", "--interface", "--ttl"}},
    };
    // From "  -h, --help" this captures "--help", and from "  --agents <n>" it captures
    // "--agents". Lines of description indented further do not match.
    static const QRegularExpression optionName(QStringLiteral("^  (?:-\\w, )?(--[a-z0-9-]+)"));
    for (const QString& program : QString::fromLatin1(MONVISTA_PROGRAMS).split(u',')) {
        const QString help = output(root + "/usr/bin/" + program, {"--help"}, &status);
        ASSERT_EQ(status, 0) << program.toStdString();
        const QString page = output("zcat", {root + "/usr/share/man/man1/" + program + ".1.gz"}, &status);
        ASSERT_EQ(status, 0) << program.toStdString();
        QStringList names;
        for (const QString& line : help.split(u'\n')) {
            const QRegularExpressionMatch m = optionName.match(line);
            if (m.hasMatch())
                names << m.captured(1);
        }
        // If the help's layout changed and the pattern found nothing, the loop over the names
        // would pass without checking anything.
        EXPECT_GE(names.size(), 8) << program.toStdString() << "\n" << help.toStdString();
        if (const auto it = mustShow.find(program); it != mustShow.end()) {
            for (const QString& name : it->second)
                EXPECT_TRUE(names.contains(name)) << program.toStdString() << " " << name.toStdString();
        }
        for (const QString& name : names) {
            // Roff writes a literal minus as \-, so --cti-port is searched as \-\-cti\-port. The
            // copy is needed because replace() changes the string itself.
            const QString roffName = QString(name).replace(u'-', QStringLiteral("\\-"));
            // The closing font change ends the name, so an option that merely begins with this one
            // does not count.
            EXPECT_TRUE(page.contains("\\fB" + roffName + "\\fR"))
                << program.toStdString() << ": " << name.toStdString() << " missing from the man page";
        }
    }
}

// As on a machine that installs it: the files at their place below a root, found from there.
TEST_F(PackageTest, ItsProgramsRunFromTheUnpackedFiles)
{
    const QString root = s_dir->filePath("root");
    int status = 0;
    const QString log = output("dpkg-deb", {"-x", *s_deb, root}, &status);
    ASSERT_EQ(status, 0) << log.toStdString();
    // The programs are started by full path with no library path added here, so they must find
    // their private libraries from the unpacked tree.
    for (const QString& program : QString::fromLatin1(MONVISTA_PROGRAMS).split(u',')) {
        const QString version = output(root + "/usr/bin/" + program, {"--version"}, &status);
        EXPECT_EQ(status, 0) << program.toStdString() << "\n" << version.toStdString();
        EXPECT_EQ(version, program + " " MONVISTA_VERSION "\n");
    }
}

} // namespace
