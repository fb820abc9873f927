/*
 * Builds the exact bytes that the acceptance test compares with the files the program wrote. The
 * functions hold no state and read no files or clock, so the fake clock's times, 09:30 and then
 * 09:40, stand in the literals as fixed text. The two values taken from the run, the position
 * label and the line telling when a report was made, come in as arguments and are joined between
 * literals. A change to the test's steps, file names or recording lengths has to be carried
 * through the records, alerts and reports together.
 */
#pragma once

// What the day of one_day_test.cpp leaves in the records and reports, byte
// for byte.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace velmora::test {

// clang-format off

// The status records: the download at 09:30, the rest at 09:40. The Save
// line carries the position label as it stood at Save.
inline QByteArray ExpectedDownloadRecords() {
    // One line, because one dictation comes in by FTP. Its 00:00:20 is the length of the 20000 ms
    // recording the test puts on the server.
    return QByteArrayLiteral(
        "\"VM\",\"0101 0 Ferris 4711 3 9 2026 8 5 7 12 0 3 R 0 0_.wav\",\"00:00:20\",\"DOWNLOAD\",\"SecondaryStatus\",\"\",\"20260309\",\"093000\",\"\",\"\",\"0\",\"Spare2\",\"Spare3\"\r\n");
}
// The test reads the label after moving the slider to 7 and before pressing Save, then passes its
// text here. The percentage beside it is fixed: 7 of 20 seconds gives 35%.
inline QByteArray ExpectedLaterRecords(const QByteArray& positionAtSave) {
    // Seven lines in the order of the user's actions, in one file since the clock stands still at
    // 09:40. The SAVE line is split inside a quoted field: the first literal ends with the opening
    // quote and the next begins with the closing one, so the argument must bring no quotes. PLAY
    // lines spell "Secondary Status" with a space, and SEND TO has the destination in that field.
    // After Save the name carries 7000, the seven seconds in milliseconds, and completing puts
    // Completed in its place.
    return QByteArrayLiteral(
        "\"VM\",\"0101 0 Ferris 4711 3 9 2026 8 5 7 12 0 3 R 0 0_.wav\",\"00:00:20\",\"PLAY\",\"Secondary Status\",\"\",\"20260309\",\"094000\",\"FilePosition\",\"FilePercentage\",\"0\",\"Spare2\",\"Spare3\"\r\n"
        "\"VM\",\"0101 0 Ferris 4711 3 9 2026 8 5 7 12 0 3 R 7000 0_Tess 989 3 9 2026 9 40 0.wav\",\"00:00:20\",\"SAVE\",\"SecondaryStatus\",\"\",\"20260309\",\"094000\",\"") +
        positionAtSave +
        QByteArrayLiteral(
        "\",\"35%\",\"0\",\"Spare2\",\"Spare3\"\r\n"
        "\"VM\",\"0101 0 Ferris 4711 3 9 2026 8 5 7 12 0 3 R 7000 0_Tess 989 3 9 2026 9 40 0.wav\",\"00:00:20\",\"PLAY\",\"Secondary Status\",\"\",\"20260309\",\"094000\",\"FilePosition\",\"FilePercentage\",\"0\",\"Spare2\",\"Spare3\"\r\n"
        "\"VM\",\"0101 0 Ferris 4711 3 9 2026 8 5 7 12 0 3 R Completed 0_Tess 989 3 9 2026 9 40 0.wav\",\"00:00:20\",\"COMPLETED\",\"SecondaryStatus\",\"\",\"20260309\",\"094000\",\"00:00:20\",\"100%\",\"0\",\"Spare2\",\"Spare3\"\r\n"
        "\"VM\",\"0000 0 Author1 1 3 9 2026 9 30 1 1 0 1 0 0 0_.wav\",\"00:00:12\",\"PLAY\",\"Secondary Status\",\"\",\"20260309\",\"094000\",\"FilePosition\",\"FilePercentage\",\"0\",\"Spare2\",\"Spare3\"\r\n"
        "\"VM\",\"0000 0 Author1 1 3 9 2026 9 30 1 1 0 1 0 0 0_.wav\",\"00:00:12\",\"SKIP\",\"SecondaryStatus\",\"\",\"20260309\",\"094000\",\"00:00:00\",\"0%\",\"0\",\"Spare2\",\"Spare3\"\r\n"
        "\"VM\",\"0 0 Author7 0 3 9 2026 09 40 01 1 0 0 001 0 0_.wav\",\"00:00:09\",\"SEND TO\",\"Office\",\"\",\"20260309\",\"094000\",\"FilePosition\",\"FilePercentage\",\"0\",\"Spare2\",\"Spare3\"\r\n");
}

// The e-mail alerts, by file name.
inline QList<QPair<QString, QByteArray>> ExpectedAlerts() {
    // Kept in file name order, not order of events: the test gathers these names as they stand and
    // compares them with a folder listing sorted by name. The skip therefore comes first though it
    // happened last, and 7000 sorts before Completed.
    return {
        {QStringLiteral(
            "Velmora Alert for Tess File 0000 0 Author1 1 3 9 2026 9 30 1 1 0 1 0 0 0_.wav on 03 09 2026 at 09 40 00.txt"),
         QByteArrayLiteral(
            "\"0000 0 Author1 1 3 9 2026 9 30 1 1 0 1 0 0 0_.wav\",\"\",\"office@example.org\",\"\",\"\",\"\",\"\",\"\",\"00:00:12\",\"\",\"SKIP (Tess) 03/09/26 09:40\",\"\",\"\"\r\n")},
        {QStringLiteral(
            "Velmora Alert for Tess File 0101 0 Ferris 4711 3 9 2026 8 5 7 12 0 3 R 7000 0_Tess 989 3 9 2026 9 40 0.wav on 03 09 2026 at 09 40 00.txt"),
         QByteArrayLiteral(
            "\"0101 0 Ferris 4711 3 9 2026 8 5 7 12 0 3 R 7000 0_Tess 989 3 9 2026 9 40 0.wav\",\"\",\"office@example.org\",\"\",\"\",\"\",\"\",\"\",\"00:00:20\",\"\",\"SAVE (Tess) 03/09/26 09:40\",\"\",\"\"\r\n")},
        {QStringLiteral(
            "Velmora Alert for Tess File 0101 0 Ferris 4711 3 9 2026 8 5 7 12 0 3 R Completed 0_Tess 989 3 9 2026 9 40 0.wav on 03 09 2026 at 09 40 00.txt"),
         QByteArrayLiteral(
            "\"0101 0 Ferris 4711 3 9 2026 8 5 7 12 0 3 R Completed 0_Tess 989 3 9 2026 9 40 0.wav\",\"\",\"office@example.org\",\"\",\"\",\"\",\"\",\"\",\"00:00:20\",\"\",\"COMPLETED (Tess) 03/09/26 09:40\",\"\",\"\"\r\n")},
    };
}

// The two work reports; createdLine is the line of the time they were made.
inline QByteArray ExpectedAvailableReport(const QByteArray& createdLine) {
    // Printed with all three dictations listed and none worked yet, so the total is 20 + 12 + 9 =
    // 41 seconds and the SAVED column is blank. createdLine must end in its own line break; the
    // "\r\n" after it makes the empty line. In the version text at the end, "\n" comes before
    // "\r", the reverse of the other lines.
    return QByteArrayLiteral(
        "Velmora AVAILABLE Work Report: All Work\r\n") +
        createdLine +
        QByteArrayLiteral(
        "\r\n"
        "AVAILABLE Work:  3   00:00:41\r\n"
        "_____________________________________________________________________________________________________\r\n"
        "\r\n"
        " PRI SAVED AUTHOR NAME    A-PIN  DICT-DATE  D-TIME     FILE   DT WT         REFERENCE       LENGTH   \r\n"
        "+---+-----+--------------+------+----------+--------+--------+--+--+-------+---------------+--------+\r\n"
        "           Ferris         4711   03/09/2026 08:05:07     0101 Othe\r\n"
        "                                                                 Repo\r\n"
        "                                                                            R               00:00:20\r\n"
        "+---+-----+--------------+------+----------+--------+--------+--+--+-------+---------------+--------+\r\n"
        "           Author1        1      03/09/2026 09:30:01     0000 Admi\r\n"
        "                                                                 Lett\r\n"
        "                                                                            0               00:00:12\r\n"
        "+---+-----+--------------+------+----------+--------+--------+--+--+-------+---------------+--------+\r\n"
        "           Author7        0      03/09/2026 09:40:01        0 Admi\r\n"
        "                                                                 0          001             00:00:09\r\n"
        "+---+-----+--------------+------+----------+--------+--------+--+--+-------+---------------+--------+\r\n"
        "_____________________________________________________________________________________________________\r\n"
        "End of AVAILABLE Work Report - Version Version:\n"
        "\r22.04.04.VM\n"
        "\rRevision: 1.0.0\n"
        "\rBuild: 040415:1240\r\n");
}
// Takes the same createdLine as the Available report, because the clock does not move between the
// two printings.
inline QByteArray ExpectedCompletedReport(const QByteArray& createdLine) {
    // One entry, since the skipped and the sent dictation do not reach the Completed list. The
    // report is printed before the purge removes this dictation. Its second date and time,
    // 09:40:00, match the end of the completed file name, while 08:05:07 comes from the "8 5 7"
    // near its start. Here "Report" is written whole, where the Available report cuts it to
    // "Repo".
    return QByteArrayLiteral(
        "Velmora COMPLETED Work Report: All Work\r\n") +
        createdLine +
        QByteArrayLiteral(
        "\r\n"
        "COMPLETED Work:  1   00:00:20\r\n"
        "______________________________________________________________________________________\r\n"
        "\r\n"
        " PRI AUTHOR NAME    A-PIN  DICT-DATE  D-TIME     FILE   DT WT                         \r\n"
        "     TRANSC NAME           TRAN-DATE  T-TIME            REFERENCE            LENGTH   \r\n"
        "+---+--------------+------+----------+--------+--------+--------------------+--------+\r\n"
        "     Ferris         4711   03/09/2026 08:05:07     0101 Othe\r\n"
        "                                                           Report            \r\n"
        "     Tess                  03/09/2026 09:40:00          R                    00:00:20\r\n"
        "+---+--------------+------+----------+--------+--------+--------------------+--------+\r\n"
        "______________________________________________________________________________________\r\n"
        "End of COMPLETED Work Report - Version Version:\n"
        "\r22.04.04.VM\n"
        "\rRevision: 1.0.0\n"
        "\rBuild: 040415:1240\r\n");
}

// clang-format on

} // namespace velmora::test
