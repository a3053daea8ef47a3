/*
 * Builds the fixed layout of the simulated centre from its configuration. The builders run in
 * order because later ones index what earlier ones filled: seats need offices, and agents need
 * seats, groups and skills. One generator, seeded from the configuration, runs through the last
 * two builders, so equal configurations give equal layouts, and an added or moved draw shifts
 * everything drawn after it. Agents get consecutive work numbers in list order, which lets a
 * number be turned into an index by subtraction.
 */
#include "sim/model/SimTopology.h"

#include "sim/model/SimRandom.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

// Centre c takes row c, so the number of rows caps the configured centres.
const char* const kCities[][2] = {
    {"广州", "华南呼叫中心"}, {"深圳", "深圳客服中心"}, {"武汉", "华中呼叫中心"}, {"成都", "西南客服中心"},
    {"西安", "西北呼叫中心"}, {"沈阳", "东北客服中心"}, {"南京", "华东呼叫中心"}, {"郑州", "中原客服中心"},
};

// The districts of each city of kCities, in the same order: a site is named after a district of
// its own city.
const char* const kDistricts[][4] = {
    {"天河", "越秀", "番禺", "海珠"}, {"南山", "福田", "宝安", "龙岗"}, {"江汉", "武昌", "洪山", "汉阳"},
    {"青羊", "锦江", "武侯", "金牛"}, {"雁塔", "碑林", "未央", "莲湖"}, {"和平", "浑南", "皇姑", "铁西"},
    {"鼓楼", "玄武", "秦淮", "建邺"}, {"金水", "二七", "中原", "管城"},
};

const char* const kGroups[] = {"广州", "深圳", "珠海", "佛山", "东莞", "中山", "惠州", "江门",
                               "汕头", "湛江", "肇庆", "茂名", "梅州", "清远", "韶关", "河源"};

// Each character is one surname. pick takes a single QChar, so characters that need a surrogate
// pair would be split.
const char* const kSurnames =
    "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余";
const char* const kCompoundSurnames[] = {"欧阳", "司马", "上官", "诸葛", "东方", "皇甫", "慕容", "令狐"};
const char* const kGivenChars =
    "伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉兰红梅建国志文斌辉鹏飞雪晓燕云海波";
const char* const kLongNames[] = {"阿不都热合曼", "买买提·艾力",   "古丽娜尔·热合曼",
                                  "阿依古丽",     "热依拉·吐尔逊", "迪丽娜尔·阿木"};

const char* const kExtraSkills[] = {"普通语音电话", "VIP专席,大客户,投诉", "外呼,回访,满意度调查",
                                    "传真,受理"};

struct RoleSeed
{
    int id;
    const char* name;
    const char* image;
    double share;
};
// The monitor's legend shows three role pictures: 0 the triangle "班长", 1 the circle "前台" and 2
// the square "后台". Agents are 前台 or 后台 under the legend's own names; the roles that supervise
// (班长, and the 质检员 and 值班长 the centre lets sign in) are all drawn as the legend's 班长.
const RoleSeed kRoles[] = {{1, "前台", "1", 0.78}, {2, "班长", "0", 0.06}, {3, "质检员", "0", 0.03},
                           {4, "值班长", "0", 0.02}, {5, "后台", "2", 0.11}};

// The string must not be empty: uniform(0, -1) returns 0, which would be out of range.
QString pick(Random& rng, const QString& chars)
{
    return chars.at(rng.uniform(0, int(chars.size()) - 1));
}

QString makeName(Random& rng)
{
    const QString surnames = QString::fromUtf8(kSurnames);
    const QString given = QString::fromUtf8(kGivenChars);
    // One draw decides the form: 3% take a listed long name, the next 3% a compound surname, and
    // the rest a single surname with one or two given characters.
    const double r = rng.real();
    if (r < 0.03)
        return QString::fromUtf8(kLongNames[rng.uniform(0, int(std::size(kLongNames)) - 1)]);
    if (r < 0.06) // compound surname and a three-character given name: five characters
        return QString::fromUtf8(kCompoundSurnames[rng.uniform(0, int(std::size(kCompoundSurnames)) - 1)]) +
               pick(rng, given) + pick(rng, given) + pick(rng, given);
    QString name = pick(rng, surnames) + pick(rng, given);
    if (rng.chance(0.6))
        name += pick(rng, given);
    return name;
}

// Walks the shares, which add up to 1. A draw of 0.82 leaves 0.04 after the first share of 0.78,
// which is below 0.06 and gives role 2. The final return covers rounding in the subtractions.
int pickRole(Random& rng)
{
    double r = rng.real();
    for (const RoleSeed& role : kRoles) {
        if (r < role.share)
            return role.id;
        r -= role.share;
    }
    return 1;
}

void buildCitiesAndOffices(const SimConfig& config, Topology& t)
{
    const int centres = std::clamp(config.centres, 1, int(std::size(kCities)));
    for (int c = 0; c < centres; ++c) {
        SimCity city;
        city.id = quint8(c + 1);
        city.name = QString::fromUtf8(kCities[c][0]) + QStringLiteral("中心");
        city.description = QString::fromUtf8(kCities[c][1]);
        city.mapFile = QStringLiteral("<ORVSC>\\Image\\Map\\City%1.bmp").arg(city.id);
        t.cities.append(city);
    }
    const int sites = config.effectiveSites();
    QVector<int> perCity(centres, 0);
    for (int s = 0; s < sites; ++s) {
        // Sites are dealt to the cities in turn. The third site of city 2 gets id 203; with at
        // most 50 sites the running number cannot reach the next city's hundred.
        const int c = s % centres;
        SimOffice office;
        office.cityId = t.cities[c].id;
        office.id = quint16(100 * office.cityId + (++perCity[c]));
        const int k = perCity[c] - 1; // the office's place within its city
        constexpr int kPerCity = int(std::size(kDistricts[0]));
        // After four sites the districts repeat with a number: the fifth, k = 4, gets the first
        // district and the suffix 2.
        office.name = QString::fromUtf8(kDistricts[c][k % kPerCity]) + QStringLiteral("座席区") +
                      (k >= kPerCity ? QString::number(k / kPerCity + 1) : QString());
        office.description = t.cities[c].description + QStringLiteral(" ") + office.name;
        office.jpeg = (s == 1); // one site ships a JPG floor plan
        office.mapFile = QStringLiteral("<ORVSC>\\Image\\Map\\Office%1.%2")
                             .arg(office.id)
                             .arg(office.jpeg ? QStringLiteral("jpg") : QStringLiteral("bmp"));
        // Five sites fit in a row on the city map: the sixth wraps to x = 60 and moves down to y =
        // 170.
        office.posX = 60 + 140 * (perCity[c] - 1) % 700;
        office.posY = 60 + 110 * ((perCity[c] - 1) / 5);
        t.offices.append(office);
    }
}

// Desks in blocks of rows on each floor plan; the agent figure sits on the desk.
void buildSeats(const SimConfig& config, Topology& t)
{
    constexpr int kCellW = 60, kCellH = 52, kMargin = 40, kTop = 70;
    const int total = qMax(1, config.agents);
    const int offices = int(t.offices.size());
    int global = 0;
    for (int o = 0; o < offices; ++o) {
        SimOffice& office = t.offices[o];
        // The remainder goes to the first offices: 1000 agents in 6 offices give four of 167 seats
        // and two of 166.
        const int count = total / offices + (o < total % offices ? 1 : 0);
        // For 167 seats this gives 17 columns and 10 rows. The extra 24 after every six columns
        // and 20 after every two rows are aisles; the seat positions below repeat the same terms
        // and must change with them.
        const int cols = qMax(4, int(std::ceil(std::sqrt(count * 1.6))));
        const int rows = (count + cols - 1) / cols;
        office.width = 2 * kMargin + cols * kCellW + (cols / 6) * 24;
        office.height = kTop + kMargin + rows * kCellH + (rows / 2) * 20;
        office.firstSeat = int(t.seats.size());
        office.seatCount = count;
        for (int k = 0; k < count; ++k, ++global) {
            const int col = k % cols, row = k / cols;
            SimSeat seat;
            seat.officeId = office.id;
            seat.office = o;
            // The counter runs on across offices, so addresses do not repeat: seat 249 ends in
            // .1.250 and seat 250 in .2.1.
            seat.ip =
                QStringLiteral("10.%1.%2.%3").arg(office.cityId).arg(1 + global / 250).arg(1 + global % 250);
            seat.description = office.name + QStringLiteral("-%1排%2号").arg(row + 1).arg(col + 1);
            seat.posX = kMargin + col * kCellW + (col / 6) * 24 + 22;
            seat.posY = kTop + row * kCellH + (row / 2) * 20 + 16;
            t.seats.append(seat);
        }
    }
}

void buildGroupsRolesSkills(const SimConfig& config, Topology& t, Random& rng)
{
    // One group per 40 agents, but at least 4 and at most 16.
    const int groups = std::clamp(config.agents / 40, 4, int(std::size(kGroups)));
    for (int g = 0; g < groups; ++g)
        t.workGroups.append({quint16(g + 1), QString::fromUtf8(kGroups[g])});
    for (const RoleSeed& role : kRoles)
        t.roles.append({role.id, QString::fromUtf8(role.name), QString::fromUtf8(role.image)});
    struct Kind
    {
        const char* name;
        double weight;
        double talkSec;
    };
    const Kind kinds[] = {{"咨询", 1.0, 160.0}, {"投诉", 0.35, 260.0}, {"业务办理", 0.6, 190.0}};
    quint32 id = 101;
    // Group g's three skills land at indexes 3g to 3g + 2, with the extra skills after them;
    // buildAgents computes skill indexes from this order.
    for (int g = 0; g < groups; ++g) {
        for (const Kind& kind : kinds) {
            SimSkill skill;
            skill.id = id++;
            skill.name = QStringLiteral("普通语音电话,") + t.workGroups[g].name + QStringLiteral(",") +
                         QString::fromUtf8(kind.name);
            skill.workGroup = g;
            skill.hotline = g % 2;
            skill.weight = kind.weight * (0.8 + 0.4 * rng.real());
            skill.talkMeanSec = kind.talkSec * (0.9 + 0.2 * rng.real());
            t.skills.append(skill);
        }
    }
    for (const char* extra : kExtraSkills) {
        SimSkill skill;
        skill.id = id++;
        skill.name = QString::fromUtf8(extra);
        skill.hotline = 1;
        skill.weight = 0.3;
        skill.talkMeanSec = 200.0;
        t.skills.append(skill);
    }
}

void buildAgents(const SimConfig& config, Topology& t, Random& rng)
{
    const int groups = int(t.workGroups.size());
    const int qualifying = groups * 3;
    const int extras = int(t.skills.size()) - qualifying;
    for (int i = 0; i < config.agents; ++i) {
        SimAgentProfile a;
        a.workNo = quint16(1001 + i);
        a.name = makeName(rng);
        a.seat = i < t.seats.size() ? i : -1;
        const int officeIndex = a.seat >= 0 ? t.seats[a.seat].office : 0;
        // Four in five agents join the group tied to their office; the others draw from all groups
        // and may still land in the same one.
        a.workGroup = rng.chance(0.8) ? officeIndex % groups : rng.uniform(0, groups - 1);
        a.roleId = pickRole(rng);
        a.skills.append(a.workGroup * 3);
        // Everyone has the group's first skill and one of its other two. One in ten also gets an
        // extra skill, and 12% of the rest the first skill of the next group. With at least four
        // groups that is a different group, so no skill is listed twice.
        a.skills.append(a.workGroup * 3 + (rng.chance(0.5) ? 1 : 2));
        if (rng.chance(0.1))
            a.skills.append(qualifying + rng.uniform(0, extras - 1));
        else if (rng.chance(0.12))
            a.skills.append(((a.workGroup + 1) % groups) * 3);
        a.onDuty = !rng.chance(0.05);
        a.extension = QString::number(60001 + i);
        a.staffId = QString::number(200001 + i);
        t.agents.append(a);
    }
    // A few seats stay empty: their agents sit at PCs that the seat map does not know.
    for (SimAgentProfile& a : t.agents) {
        if (a.seat >= 0 && rng.chance(0.03))
            a.seat = -1;
    }
    // Seats and agents are linked only after the pass above has settled who keeps a seat. Agents
    // without one get 10.200 addresses, which cannot meet seat addresses, whose second part is a
    // city id of at most 8.
    for (int i = 0; i < t.agents.size(); ++i) {
        SimAgentProfile& a = t.agents[i];
        if (a.seat >= 0) {
            t.seats[a.seat].agent = i;
            a.pcIp = t.seats[a.seat].ip;
        } else {
            a.pcIp = QStringLiteral("10.200.%1.%2").arg(1 + i / 250).arg(1 + i % 250);
        }
    }
}

} // namespace

int SimConfig::effectiveSites() const
{
    if (sites > 0)
        return qMin(sites, 50);
    if (agents <= 1200)
        return 6;
    // One site per 200 agents, rounded up: 1201 agents give 7.
    return std::clamp((agents + 199) / 200, 6, 50);
}

int Topology::agentIndexOf(quint16 workNo) const
{
    if (agents.isEmpty())
        return -1;
    // With the first number 1001, work number 1005 gives index 4. Numbers outside the list give
    // -1.
    const int index = int(workNo) - int(agents.first().workNo);
    if (index < 0 || index >= agents.size() || agents[index].workNo != workNo)
        return -1;
    return index;
}

Topology buildTopology(const SimConfig& config)
{
    Topology t;
    Random rng(config.seed ^ 0x5EA7'0000'0000ull);
    buildCitiesAndOffices(config, t);
    buildSeats(config, t);
    buildGroupsRolesSkills(config, t, rng);
    buildAgents(config, t, rng);
    return t;
}

} // namespace sim
