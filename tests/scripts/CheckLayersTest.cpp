// scripts/check-layers.sh on small trees of its own: a few folders, each a target with declared
// links, and one file whose includes each case varies.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Outcome
{
    int exitCode = -1;
    QString output;
};

void write(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(text);
}

// lib/a links b PUBLIC and c privately; b links d PUBLIC; e is linked by nobody; x links a.
Outcome check(const QList<QPair<QString, QByteArray>>& files)
{
    QTemporaryDir dir;
    const QString root = dir.path() + '/';
    write(root + "CMakeLists.txt", "add_subdirectory(lib)\n");
    write(root + "lib/a/CMakeLists.txt", "monvista_add_library(lib_a PUBLIC_DEPS lib_b Qt6::Core\n"
                                         "                     DEPS lib_c) # a comment (with parentheses)\n");
    write(root + "lib/b/CMakeLists.txt", "monvista_add_library(lib_b SHARED)\n"
                                         "target_link_libraries(lib_b PUBLIC lib_d)\n");
    for (const char* name : {"c", "d", "e"})
        write(root + "lib/" + name + "/CMakeLists.txt",
              QByteArray("monvista_add_library(lib_") + name + ")\n");
    write(root + "lib/x/CMakeLists.txt", "monvista_add_library(lib_x DEPS lib_a)\n");
    for (const char* name : {"b/B", "c/C", "d/D", "e/E"})
        write(root + "lib/" + name + ".h", "#pragma once\n");
    for (const auto& [path, text] : files)
        write(root + path, text);

    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start("bash", {QStringLiteral(MONVISTA_SOURCE_DIR "/scripts/check-layers.sh"), dir.path()});
    if (!script.waitForFinished(30000))
        return {};
    return {script.exitCode(), QString::fromUtf8(script.readAll())};
}

} // namespace

TEST(CheckLayersTest, IncludesPassOnlyAlongDeclaredArrows)
{
    const struct
    {
        const char* name;
        QList<QPair<QString, QByteArray>> files;
        const char* complaint; // null: the tree passes
    } cases[] = {
        {"own folder and a PUBLIC link", {{"lib/a/A.cpp", "// a\n#include \"lib/a/A.h\"\n#include \"lib/b/B.h\"\n"}}, nullptr},
        {"a private link", {{"lib/a/A.cpp", "// a\n#include \"lib/c/C.h\"\n"}}, nullptr},
        {"what a link links PUBLIC", {{"lib/a/A.cpp", "// a\n#include \"lib/d/D.h\"\n"}}, nullptr},
        {"system and generated headers", {{"lib/a/A.cpp", "#include <QString>\n#include \"A.moc\"\n"}}, nullptr},
        {"a private link in a header only its own folder includes",
         {{"lib/a/A.h", "#pragma once\n#include \"lib/c/C.h\"\n"}, {"lib/a/A.cpp", "#include \"lib/a/A.h\"\n"}},
         nullptr},
        {"a folder not linked",
         {{"lib/a/A.cpp", "// a\n#include \"lib/e/E.h\"\n"}},
         "lib/a/A.cpp:2: includes \"lib/e/E.h\" of lib/e/ (lib_e), which lib_a does not link"},
        {"a link's private link",
         {{"lib/x/X.cpp", "#include \"lib/c/C.h\"\n"}},
         "lib/x/X.cpp:1: includes \"lib/c/C.h\" of lib/c/ (lib_c), which lib_x does not link"},
        {"the reverse arrow",
         {{"lib/b/B.cpp", "\n\n#include \"lib/a/A.h\"\n"}},
         "lib/b/B.cpp:3: includes \"lib/a/A.h\" of lib/a/ (lib_a), which lib_b does not link"},
        {"a private link in a header another folder includes",
         {{"lib/a/A.h", "#pragma once\n#include \"lib/c/C.h\"\n"}, {"lib/x/X.cpp", "#include \"lib/a/A.h\"\n"}},
         "lib/a/A.h:2: \"lib/c/C.h\" of lib/c/ (lib_c) is in a header other folders include, but lib_a links "
         "lib_c only privately"},
        {"a folder of no target",
         {{"lib/a/A.cpp", "#include \"lib/q/Q.h\"\n"}},
         "lib/a/A.cpp:1: includes \"lib/q/Q.h\", which lies in no folder of a target"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = check(c.files);
        if (!c.complaint) {
            EXPECT_EQ(outcome.exitCode, 0);
            EXPECT_EQ(outcome.output, QString());
        } else {
            EXPECT_EQ(outcome.exitCode, 1);
            EXPECT_EQ(outcome.output.trimmed(), QString::fromUtf8(c.complaint));
        }
    }
}
