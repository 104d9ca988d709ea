// The five help texts, one table of lines a topic, each closed by its end marker.
#include "screen/HelpTexts.h"

#include <array>
#include <string_view>

#include "pc/Cp866.h"

namespace zorvad {
namespace {

// The main menu: what the program is for, cables, modes, keys, switches.
constexpr const char* kGeneralHelp[] = {
    kCp866Literal<"  Программа zorvad.exe предназначена для проверки работы контроллеров">.c_str(),
    kCp866Literal<"управления топливораздаточными колонками (далее контроллеров или">.c_str(),
    kCp866Literal<"КУ ТРК) серии ВЕГУР.">.c_str(),
    kCp866Literal<"  Для проверки следует подключить КУ ТРК к порту COM1 или COM2 при помощи">.c_str(),
    kCp866Literal<"кабеля. Схема кабеля для подключения к 9-и контактному разъему:">.c_str(),
    kCp866Literal<"  ">.c_str(),
    kCp866Literal<"  Компьютер      КУ ТРК 1            КУ ТРК N">.c_str(),
    kCp866Literal<"  DB-9F          DB-9M               DB-9M">.c_str(),
    kCp866Literal<"    2 ──────────── 3 ────────...────── 3">.c_str(),
    kCp866Literal<"    3 ──────────── 2 ────────...────── 2">.c_str(),
    kCp866Literal<"    5 ──────────── 5 ────────...────── 5">.c_str(),
    kCp866Literal<"  ">.c_str(),
    kCp866Literal<"  Схема кабеля для подключения к 25-контактному разъему:">.c_str(),
    kCp866Literal<"  ">.c_str(),
    kCp866Literal<"  Компьютер      КУ ТРК 1            КУ ТРК N">.c_str(),
    kCp866Literal<"  DB-25F         DB-9M               DB-9M">.c_str(),
    kCp866Literal<"    3 ──────────── 3 ────────...────── 3">.c_str(),
    kCp866Literal<"    2 ──────────── 2 ────────...────── 2">.c_str(),
    kCp866Literal<"    7 ──────────── 5 ────────...────── 5">.c_str(),
    kCp866Literal<"  ">.c_str(),
    kCp866Literal<"  Программа работает под операционными системами DOS, Windows. Для">.c_str(),
    kCp866Literal<"работы используется расширитель ДОС DOS4GW. Наличие файла dos4gw.exe">.c_str(),
    kCp866Literal<"в рабочем каталоге или в каталоге с указанным путем необходимо для">.c_str(),
    kCp866Literal<"запуска программы.">.c_str(),
    kCp866Literal<"  Программа может работать с конфигурацией не ниже 386SX, 4Mb ОЗУ,">.c_str(),
    kCp866Literal<"с видеоадаптером EGA или VGA (в том числе монохромным). Такие требования">.c_str(),
    kCp866Literal<"к конфигурации выбраны из расчета возможности исполнения программы на">.c_str(),
    kCp866Literal<"морально устаревшем оборудовании.">.c_str(),
    kCp866Literal<"  ">.c_str(),
    kCp866Literal<"  После запуска программа выходит в главное меню. Из него доступны режимы">.c_str(),
    kCp866Literal<"Опрос, Прогон, Команды, Настройка, Помощь, Выход.">.c_str(),
    kCp866Literal<"  Если при входе в программу выводится синий экран - значит драйвер порта">.c_str(),
    kCp866Literal<"работает некорректно. Если установленный порт конфликтует с драйвером мыши">.c_str(),
    kCp866Literal<"следует выбрать другой порт или отключить мышь. (Просто отсоединить ее">.c_str(),
    kCp866Literal<"недостаточно. Если Вы хотите работать именно с этим портом - отсоедините">.c_str(),
    kCp866Literal<"мышь и перезагрузите компьютер.)">.c_str(),
    kCp866Literal<"  Если выводится сообщение об ошибке в ОС - попробуйте запустить программу">.c_str(),
    kCp866Literal<"в другом режиме эмуляции ДОС.">.c_str(),
    kCp866Literal<"  Для начала работы в режиме Настройка следует указать номер порта и">.c_str(),
    kCp866Literal<"скорость обмена (COM1 и 9600 по умолчанию).">.c_str(),
    kCp866Literal<"  ">.c_str(),
    kCp866Literal<"  Для проверки КУ ТРК предназначены режимы: Опрос, Прогон, Команды.">.c_str(),
    kCp866Literal<"  Опрос: программа передает в контроллеры команду Тест и выводит результат.">.c_str(),
    kCp866Literal<"Для контроллеров серии ВЕГУР доступна дополнительная информация.">.c_str(),
    kCp866Literal<"  Прогон: в контроллер вводится доза. Если контроллер подключен к имитатору">.c_str(),
    kCp866Literal<"ТРК то можно наблюдать процесс отпуска. После окончания отпуска доза">.c_str(),
    kCp866Literal<"вводится повторно.">.c_str(),
    kCp866Literal<"  Команды: передача отдельных команд Универсального протокола. Настройка">.c_str(),
    kCp866Literal<"доступных команд и особенностей их выполнения производится в">.c_str(),
    kCp866Literal<"соответствующем режиме.">.c_str(),
    kCp866Literal<"  ">.c_str(),
    kCp866Literal<"  Настройка - позволяет установить основные параметры работы программы:">.c_str(),
    kCp866Literal<"порта, протокола обмена, экрана.">.c_str(),
    kCp866Literal<"  ">.c_str(),
    kCp866Literal<"  Помощь - в главном меню - это то, что Вы сейчас читаете. В каждом режиме ">.c_str(),
    kCp866Literal<"дается описание работы в этом режиме.">.c_str(),
    kCp866Literal<"  ">.c_str(),
    kCp866Literal<"  Выход - выход из программы. В главном меню работают Alt-X, Alt-F4, Q.">.c_str(),
    kCp866Literal<"Возможен корректный выход по Ctrl-Break.">.c_str(),
    kCp866Literal<"  ">.c_str(),
    kCp866Literal<"  Для выхода в главное меню во всех режимах можно нажать F9.">.c_str(),
    kCp866Literal<"Для подсказки - F1. Для выхода из программы - F10.">.c_str(),
    kCp866Literal<"  Во всех экранах используются клавиши курсора для выбора, а также клавиши">.c_str(),
    kCp866Literal<"наподобие Home, End, PageUp,PageDown и т.д.">.c_str(),
    kCp866Literal<"  Если подключена мышь, одинарный щелчок левой кнопкой - выбор, двойной - ">.c_str(),
    kCp866Literal<"выполнение действия. В экранах помощи доступна прокрутка текста (справа).">.c_str(),
    kCp866Literal<"  ">.c_str(),
    kCp866Literal<"  При изменении параметров настройки, программа создает или перезаписывает">.c_str(),
    kCp866Literal<"файл конфигурации zorvad.cfg. Он может быть удален, тогда конфигурация  ">.c_str(),
    kCp866Literal<"будет установлена по умолчанию.">.c_str(),
    kCp866Literal<"  ">.c_str(),
    kCp866Literal<"  При запуске программы доступны ключи:">.c_str(),
    kCp866Literal<"  -1 или -2              - номер последовательного порта,">.c_str(),
    kCp866Literal<"  -19200, -9600, -4800 или -2400 - скорость обмена,">.c_str(),
    kCp866Literal<"  -m                     - монохромный режим экрана,">.c_str(),
    kCp866Literal<"  -?                     - подсказка по ключам.">.c_str(),
    kCp866Literal<"  ">.c_str(),
    kCp866Literal<"  Установленные ключами параметры работы используются вместо сохраненных">.c_str(),
    kCp866Literal<"в файле конфигурации. Если файл конфигурации отсутствует, то используются">.c_str(),
    kCp866Literal<"установки по умолчанию.">.c_str(),
    kCp866Literal<"  ">.c_str(),
    kCp866Literal<"  Если во время опроса происходит периодическое пропадание связи с КУ ТРК">.c_str(),
    kCp866Literal<"и Вы работаете в многозадачной ОС - проверьте загрузку машины. Возможно,">.c_str(),
    kCp866Literal<"программа часто прерывается другими задачами. В фоновом режиме опрос КУ">.c_str(),
    kCp866Literal<"ТРК прекращается. ">.c_str(),
    kCp866Literal<"<END>">.c_str(),
};

// The Poll mode.
constexpr const char* kPollHelp[] = {
    kCp866Literal<"  Режим опроса предназначен для вывода текущего состояния подключенных">.c_str(),
    kCp866Literal<"контроллеров. Для контроллеров серии ВЕГУР выводится дополнительная">.c_str(),
    kCp866Literal<"информация - модель, версия ПО, установленные режимы и состояние.">.c_str(),
    kCp866Literal<"  Выбор контроллера - клавишами курсора или мышью. При нажатии Enter">.c_str(),
    kCp866Literal<"программа выходит в режим передачи команд в выбранный контроллер.">.c_str(),
    kCp866Literal<"  Работают Home, PageUp для выбора первого и End, PageDown для выбора">.c_str(),
    kCp866Literal<"шестнадцатого контроллера.">.c_str(),
    kCp866Literal<"  Возможен быстрый выбор контроллера путем набора его номера цифрами.">.c_str(),
    kCp866Literal<"  Для исключения из опроса и возобновления опроса выбранного контроллера">.c_str(),
    kCp866Literal<"служат клавиши Delete и Insert. Всех контроллеров - F8 и F7.">.c_str(),
    kCp866Literal<"  Для выхода в меню нажмите F9 или Esc.">.c_str(),
    kCp866Literal<"  Для выхода из программы нажмите F10.">.c_str(),
    kCp866Literal<"<END>">.c_str(),
};

// The Run mode.
constexpr const char* kRunHelp[] = {
    kCp866Literal<"  Режим прогона предназначен для проверки работы подключенных">.c_str(),
    kCp866Literal<"контроллеров в режимах ввода и отпуска дозы.">.c_str(),
    kCp866Literal<"  Для контроллеров серии ВЕГУР выводится дополнительная">.c_str(),
    kCp866Literal<"информация - модель, версия ПО, установленные режимы и состояние.">.c_str(),
    kCp866Literal<"  Выбор контроллера - клавишами курсора или мышью. При нажатии Enter">.c_str(),
    kCp866Literal<"программа выходит в режим передачи команд в выбранный контроллер.">.c_str(),
    kCp866Literal<"  Работают Home, PageUp для выбора первого и End, PageDown для выбора">.c_str(),
    kCp866Literal<"шестнадцатого контроллера.">.c_str(),
    kCp866Literal<"  Возможен быстрый выбор контроллера путем набора его номера цифрами.">.c_str(),
    kCp866Literal<"  Для исключения из прогона и возобновления прогона выбранного контроллера">.c_str(),
    kCp866Literal<"служат клавиши Delete и Insert. Всех контроллеров - F8 и F7.">.c_str(),
    kCp866Literal<"  Для выхода в меню нажмите F9 или Esc. Перед выходом контроллеры будут">.c_str(),
    kCp866Literal<"переведены в состояние Сброс (дозы нет). Если это не требуется - ">.c_str(),
    kCp866Literal<"нажмите клавишу еще несколько раз.">.c_str(),
    kCp866Literal<"  Для выхода из программы нажмите F10.">.c_str(),
    kCp866Literal<"<END>">.c_str(),
};

// The Commands mode.
constexpr const char* kCommandsHelp[] = {
    kCp866Literal<"  Режим Команды предназначен для передачи отдельных команд Универсального">.c_str(),
    kCp866Literal<"протокола в выбранный контроллер.">.c_str(),
    kCp866Literal<"  Для контроллеров серии ВЕГУР могут быть использованы дополнительные">.c_str(),
    kCp866Literal<"команды. Их использование разрешается или запрещается в режиме Настройка.">.c_str(),
    kCp866Literal<"В этом же режиме разрешается или запрещается опрос состояния контроллера">.c_str(),
    kCp866Literal<"перед передачей выбранной команды и устанавливается возможность передачи">.c_str(),
    kCp866Literal<"команды в контроллер в зависимости от его состояния (полное или неполное">.c_str(),
    kCp866Literal<"соответствие Универсальному протоколу).">.c_str(),
    kCp866Literal<"  Выбор контроллера - клавишами курсора или мышью в левом окне.">.c_str(),
    kCp866Literal<"  Выбор команды - клавишами курсора или мышью в правом окне.">.c_str(),
    kCp866Literal<"  Работают Home, PageUp и End, PageDown.">.c_str(),
    kCp866Literal<"  Возможен быстрый выбор контроллера путем набора его номера цифрами и">.c_str(),
    kCp866Literal<"быстрый выбор команды буквами (с Alt или без).">.c_str(),
    kCp866Literal<"  Для исключения из опроса и возобновления опроса выбранного контроллера">.c_str(),
    kCp866Literal<"служат клавиши Delete и Insert. Всех контроллеров - F8 и F7.">.c_str(),
    kCp866Literal<"  Клавиша F2 позволяет записать в файл zorvad.log все команды,">.c_str(),
    kCp866Literal<"на которые был принят ответ. Запись действует до выхода из режима.">.c_str(),
    kCp866Literal<"  Для выхода в меню нажмите F9.">.c_str(),
    kCp866Literal<"  Если выход в данный режим был из режима Опроса или Прогона - клавиша">.c_str(),
    kCp866Literal<"Esc (но не F9) переведет программу обратно в исходный режим.">.c_str(),
    kCp866Literal<"  Для выхода из программы нажмите F10.">.c_str(),
    kCp866Literal<"<END>">.c_str(),
};

// The Setup mode.
constexpr const char* kSetupHelp[] = {
    kCp866Literal<"  Режим Настройка предназначен для настройки параметров работы программы.">.c_str(),
    kCp866Literal<"  Группа \"Параметры последовательного порта\" устанавливают номер порта">.c_str(),
    kCp866Literal<"и скорость обмена. ">.c_str(),
    kCp866Literal<"  Группа \"Параметры Универсального протокола\" устанавливает">.c_str(),
    kCp866Literal<"параметры для режима Команды. Полное соответствие Универсальному">.c_str(),
    kCp866Literal<"протоколу предусматривает обязательную проверку состояния перед передачей">.c_str(),
    kCp866Literal<"команды и отсутствие дополнительных команд КУ ТРК серии ВЕГУР. Кроме">.c_str(),
    kCp866Literal<"этого, для буквального соответствия протоколу, изменяется реакция">.c_str(),
    kCp866Literal<"программы на состояние контроллера при передаче команд Пуск и Останов.">.c_str(),
    kCp866Literal<"  Группа \"Параметры экрана\" состоит из единственного переключателя,">.c_str(),
    kCp866Literal<"устанавливающего цветной или монохромный режим работы.">.c_str(),
    kCp866Literal<" ">.c_str(),
    kCp866Literal<"  Для изменения какого-либо параметра следует выбрать его клавишами">.c_str(),
    kCp866Literal<"курсора или мышью и нажать Enter.">.c_str(),
    kCp866Literal<"  ">.c_str(),
    kCp866Literal<"  Для выхода в меню нажмите F9.">.c_str(),
    kCp866Literal<"  Для выхода из программы нажмите F10.">.c_str(),
    kCp866Literal<"<END>">.c_str(),
};

// A view of one topic's lines that owns nothing. The five arrays have different lengths and
// therefore different types; reducing each to a pointer and a count lets them sit side by side in
// one std::array and be picked by number at run time.
struct TopicTable {
    // Points at the first element of one of the arrays above. Those have static storage, so the
    // pointer holds for the whole run and nothing has to be released. The pointer doesn't carry
    // the array's length, so `count` must travel with it.
    const char* const* lines;
    // Lines to show have the indexes 0 to count - 1, and lines[count] is the marker itself, still
    // inside the array. The poll text has 13 entries: count is 12, its last visible line is
    // lines[11] and the marker is lines[12].
    int count;  // lines before the end marker
};

// Taking the array by reference lets the compiler deduce N, so the count follows the table by
// itself when lines are added or removed. A plain pointer doesn't match this parameter, so a table
// whose length has been lost is refused at compile time.
template <std::size_t N>
constexpr TopicTable topicTable(const char* const (&lines)[N]) {
    // The marker is left out of the count: 13 entries in kPollHelp give 12. This takes one off
    // whatever the last entry is, so a table without its marker would silently lose its last real
    // line; the endsWithMarker() check below rules that out.
    return {lines, static_cast<int>(N) - 1};
}

// The position in this array is the topic number that helpLineCount() and helpLine() take: 0
// general, 1 poll, 2 run, 3 commands, 4 setup. Reordering the entries would open the wrong text
// for a given number. A new topic needs its table here, a matching kHelpTopicCount and its own
// checks below. More tables than kHelpTopicCount do not compile.
constexpr std::array<TopicTable, kHelpTopicCount> kTopics{{
    topicTable(kGeneralHelp),
    topicTable(kPollHelp),
    topicTable(kRunHelp),
    topicTable(kCommandsHelp),
    topicTable(kSetupHelp),
}};

// These five checks fix the length of each text at compile time, so a line lost or doubled while
// editing stops the build. A deliberate change of a text has to change its number here too: one
// more line in the general help makes this 86.
static_assert(kTopics[0].count == 85);
// As the five counts all differ, the checks also guard the order of kTopics. With the poll and run
// tables exchanged, this entry would count 15 instead of 12 and the build would fail.
static_assert(kTopics[1].count == 12);
static_assert(kTopics[2].count == 15);
static_assert(kTopics[3].count == 21);
static_assert(kTopics[4].count == 17);

// Reading lines[count] is in range because topicTable() left exactly one entry beyond the count.
// Wrapping it in a string_view compares the characters; comparing the two pointers would only
// compare addresses. The marker has been through the CP866 conversion, but its characters are
// ASCII, which CP866 leaves unchanged, so it still equals the plain literal. The whole line must
// match: a space before or after the marker fails the check.
constexpr bool endsWithMarker(const TopicTable& table) { return std::string_view(table.lines[table.count]) == "<END>"; }
// The counts alone would not notice a marker overwritten by ordinary text, since the number of
// entries stays the same. Were the last entry of kPollHelp a help line, its count would still be
// 12 and that line would never be shown; this check refuses such a table. Topics are named one by
// one, so a further table is checked only once it is added here.
static_assert(endsWithMarker(kTopics[0]) && endsWithMarker(kTopics[1]) && endsWithMarker(kTopics[2]) &&
              endsWithMarker(kTopics[3]) && endsWithMarker(kTopics[4]));

}  // namespace

// Gives the number of lines to show, without the marker. An unknown topic counts as an empty text
// instead of an error, and helpLine() relies on that 0 for its own range check.
int helpLineCount(int topic) {
    // Both ends are tested while the number is still signed. Converted to size_t first, -1 would
    // become a huge index, far outside the array. The upper bound is exclusive: kHelpTopicCount
    // itself is already refused.
    if (topic < 0 || topic >= kHelpTopicCount) return 0;
    return kTopics[static_cast<std::size_t>(topic)].count;
}

// The result points at static CP866 text, not UTF-8. It stays valid for the whole run, and the
// caller must neither change nor free it.
const char* helpLine(int topic, int index) {
    // One test covers both arguments. A bad topic has a line count of 0, so no index from 0 up
    // passes, and negative indexes are caught first. The marker is kept from callers as well: for
    // topic 1, index 11 gives the last line and index 12 gives "". Since the result is never null,
    // a caller may ask for lines past the end of a short text and draw what it gets.
    if (index < 0 || index >= helpLineCount(topic)) return "";
    // Neither index is tested again here: getting past the line above proves that the topic is in
    // range and that the index is below its count. Loosening that test would expose this access,
    // as std::array's operator[] need not check its index and the raw pointer cannot.
    return kTopics[static_cast<std::size_t>(topic)].lines[index];
}

}  // namespace zorvad
