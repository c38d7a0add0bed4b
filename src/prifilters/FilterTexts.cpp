/*
 * Provides the cause names and result lines of the cause filter and the condition line that heads
 * a saved call. CauseCodeText looks values up in a fixed table. CauseResultText joins a value to
 * its name, so a value missing from the table gives the number, the separator and nothing after
 * it. CauseMatches is the per-frame test the cause dialog's search runs. FilterConditionText
 * builds one line for every filter kind from the key, a word chosen by the sense, and the box
 * text.
 */
#include "prifilters/FilterTexts.h"

#include <QHash>

namespace kv::pri {

QString CauseCodeText(int value)
{
    // The table is built on the first call and shared by later ones. Values it lacks, such as 10
    // to 15, have no entry.
    static const QHash<int, QString> names = {
        {1, "UNALLOCATED NUMBER"},
        {2, "NO ROUTE TO SPECIFIED NETWORK"},
        {3, "NO ROUTE TO DETINATION"},
        {4, "SEND SPECIAL INFORMATION TONE"},
        {5, "MISDIALED TRUNK PREFIX"},
        {6, "CHANNEL UNACCEPTABLE"},
        {7, "CALL AWARDED"},
        {8, "PREEMPTION"},
        {9, "PREEMPT. CIRCIT RESERVED FOR REUSE"},
        {16, "NORMAL CALL CLEARING"},
        {17, "USER BUSY"},
        {18, "NO USER RESPONDING"},
        {19, "NO ANSWER FROM USER (USER ALERTED)"},
        {20, "SUBSCRIBER ABSENT"},
        {21, "CALL REJECTED"},
        {22, "NUMBER CHANGED"},
        {26, "NON-SELECTED USER CLEARING"},
        {27, "DESTINATION OUT OF ORDER"},
        {28, "INVALID NUMBER FORMAT"},
        {29, "FACILITY REJECTED"},
        {30, "RESPONSE TO STATUS ENQUIRY"},
        {31, "NORMAL, UNSPECIFIED"},
        {34, "NO CIRCUIT/CHANNEL AVAILABLE"},
        {35, "CALL QUEUED"},
        {38, "NETWORK OUT OF ORDER"},
        {39, "PERM. FRAME MODE CONN. OUT-OF-SERVICE"},
        {40, "PERM. FRAME MODE CONN. OPERATIONAL"},
        {41, "TEMPORARY FAILURE"},
        {42, "SWITCH EQUIPMENT CONGESTION"},
        {43, "ACCESS INFORMATION DISCARDED"},
        {44, "CHANNEL NOT AVAILABLE"},
        {46, "PRECEDENCE CALL BLOCKED"},
        {47, "RESOURCES UNAVAILABLE"},
        {49, "QUALITY OF SERVICE NOT AVAILABLE"},
        {50, "FACILTY NOT SUBSCRIBED"},
        {52, "OUTGOING CALLS BARRED"},
        {53, "OUTGOING CALLS BARRED WITHIN CUG"},
        {54, "INCOMING CALLS BARRED"},
        {55, "INCOMING CALLS BARRED WITHIN CUG"},
        {57, "CAPABILITY NOT AUTHORIZED"},
        {58, "CAPABILITY NOT AVAILABLE"},
        {62, "INCONSISTENT OUTGOING INFO ELEMENT"},
        {63, "SERVICE NOT AVAILABLE"},
        {65, "BEARER CAPABILITY NOT IMPLEMENTED"},
        {66, "CHANNEL TYPE NOT IMPLEMENTED"},
        {69, "REQUESTED FACILITY NOT IMPLEMENTED"},
        {70, "RESTRICTED DIGITAL ONLY"},
        {79, "SERVICE NOT IMPLEMENTED"},
        {81, "INVALID CALL REFERENCE VALUE"},
        {82, "CHANNEL DOES NOT EXIST"},
        {83, "NO CALL ID"},
        {84, "CALL ID IN USE"},
        {85, "NO CALL SUSPENDED"},
        {86, "REQUESTED CALL IDENTITY CLEARED"},
        {87, "USER NOT A MEMBER OF CUG"},
        {88, "INCOMPATIBLE DESTINATION"},
        {90, "DESTINATION ADDRESS MISSING"},
        {91, "TRANSIT NETWORK NON-EXISTENT"},
        {95, "INVALID MESSAGE, UNSPECIFIED"},
        {96, "INFORMATION ELEMENT MISSING"},
        {97, "MESSAGE TYPE NON-EXISTENT"},
        {98, "MESSAGE NOT COMPATIBLE"},
        {99, "INFO ELEMENT NON-EXISTENT"},
        {100, "INVALID ELEMENT CONTENTS"},
        {101, "MESSAGE NOT COMPATIBLE"},
        {102, "RECOVERY ON TIMER EXPIRY"},
        {103, "PARAMETER NON-EXISTENT"},
        {110, "MSG WITH UNKNOWN PAR. DISCARDED"},
        {111, "PROTOCOL ERROR, UNSPECIFIED"},
        {127, "INTERWORKING, UNSPECIFIED"},
    };
    // A missing key yields an empty QString.
    return names.value(value);
}

QString CauseResultText(int value)
{
    // Example: 17 gives "17  -  USER BUSY".
    return QString::number(value) + "  -  " + CauseCodeText(value);
}

bool CauseMatches(int frameCause, int causeCode, int sense)
{
    // A frame without a cause (-1) never matches, whichever sense is set.
    if (frameCause < 0)
        return false;
    if (sense == 0)
        return frameCause == causeCode;
    if (sense == 1)
        return frameCause != causeCode;
    return false;
}

QString FilterConditionText(FilterKind kind, const QString& boxText, bool sense)
{
    // For the other kinds, only the negated word is bracketed; the plain word stays " IS ".
    const QString isWord = sense ? " [IS NOT] " : " IS ";
    QString key;
    QString word = isWord;
    QString closing = "]";
    switch (kind) {
    case FilterKind::CauseCode: key = "[CAUSE CODE]"; break;
    case FilterKind::ConnectTime:
        key = "[CONNECT TIME]";
        // The connect time replaces the word entirely and adds " Sec" after the closing bracket.
        word = sense ? " [MORE THAN] " : " [LESS THAN] ";
        closing = "] Sec";
        break;
    case FilterKind::CallingNumber: key = "[CALLING NUMBER]"; break;
    case FilterKind::CalledNumber: key = "[CALLED NUMBER]"; break;
    case FilterKind::CallRefValue: key = "[CALL REFERENCE VALUE]"; break;
    }
    // Example: CauseCode, " 16 " and sense true give "[CAUSE CODE] [IS NOT] [16]". ConnectTime,
    // "060" and false give "[CONNECT TIME] [LESS THAN] [060] Sec".
    return key + word + "[" + boxText.trimmed() + closing;
}

} // namespace kv::pri
