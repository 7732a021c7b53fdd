/*
 * Builds the demo master catalogue from the constant tables below. product() reads an index as
 * mixed-radix digits: generic, maker, strength, pack and batch. From those digits it derives the
 * names, the price and, when the maker has a prefix, an EAN-13 barcode. ean13() and isValidEan13()
 * share one check-digit computation, so validation is a recomputation. The remaining functions
 * hand out fixed lists held in function-local statics. No call changes any state, so the same
 * index always yields the same product.
 */
#include "SeedCatalog.h"

#include <array>
#include <cstdio>
#include <numeric>

namespace talvo::demo {

namespace {

// Each form maps to an Arabic label in formName() and to a pack-size family in packSize(); Syrup
// and Suspension share the liquid family.
enum Form { Tablet, Capsule, Syrup, Injection, Ointment, EyeDrops, Inhaler, Suspension, Sachet };

// One generic drug: its names, three strengths and two forms. product() pairs strength positions 0
// and 1 with forms[0] and position 2 with forms[1].
struct Generic
{
    const char* inn;
    const char* innAr;
    const char* brandAr;
    // Indexed by the strength digit 0..2 of product(); entries may repeat within one generic.
    std::array<const char*, 3> strengths;
    std::array<Form, 2> forms;
    // Price of the first strength position; product() multiplies it by strength position and form,
    // then adds an index-based offset.
    int basePriceIqd;
};

// Real generic names with common strengths; the first form is the usual one.
constexpr Generic kGenerics[] = {
    {"Paracetamol", "باراسيتامول", "بنادول", {"500 ملغ", "1 غم", "120 ملغ/5 مل"}, {Tablet, Syrup}, 1500},
    {"Amoxicillin", "أموكسيسيلين", "أموكسيل", {"250 ملغ", "500 ملغ", "125 ملغ/5 مل"}, {Capsule, Suspension}, 3000},
    {"Amoxicillin/Clavulanic acid",
     "أموكسيسيلين وحمض الكلافولانيك",
     "أوغمنتين",
     {"625 ملغ", "1 غم", "457 ملغ/5 مل"},
     {Tablet, Suspension},
     9500},
    {"Azithromycin", "أزيثرومايسين", "زيثروماكس", {"250 ملغ", "500 ملغ", "200 ملغ/5 مل"}, {Tablet, Suspension}, 7500},
    {"Ciprofloxacin", "سيبروفلوكساسين", "سيبروباي", {"250 ملغ", "500 ملغ", "750 ملغ"}, {Tablet, Tablet}, 6000},
    {"Metformin", "ميتفورمين", "غلوكوفاج", {"500 ملغ", "850 ملغ", "1000 ملغ"}, {Tablet, Tablet}, 3500},
    {"Amlodipine", "أملوديبين", "نورفاسك", {"5 ملغ", "10 ملغ", "5 ملغ"}, {Tablet, Tablet}, 4500},
    {"Atorvastatin", "أتورفاستاتين", "ليبيتور", {"10 ملغ", "20 ملغ", "40 ملغ"}, {Tablet, Tablet}, 8500},
    {"Omeprazole", "أوميبرازول", "لوسك", {"20 ملغ", "40 ملغ", "20 ملغ"}, {Capsule, Injection}, 4000},
    {"Esomeprazole", "إيزوميبرازول", "نيكسيوم", {"20 ملغ", "40 ملغ", "40 ملغ"}, {Tablet, Injection}, 11000},
    {"Ibuprofen", "إيبوبروفين", "بروفين", {"200 ملغ", "400 ملغ", "100 ملغ/5 مل"}, {Tablet, Suspension}, 2000},
    {"Diclofenac sodium",
     "ديكلوفيناك الصوديوم",
     "فولتارين",
     {"50 ملغ", "75 ملغ/3 مل", "1%"},
     {Tablet, Injection},
     3000},
    {"Losartan", "لوسارتان", "كوزار", {"50 ملغ", "100 ملغ", "50 ملغ"}, {Tablet, Tablet}, 6500},
    {"Bisoprolol", "بيسوبرولول", "كونكور", {"2.5 ملغ", "5 ملغ", "10 ملغ"}, {Tablet, Tablet}, 5500},
    {"Salbutamol", "سالبوتامول", "فنتولين", {"100 مكغ/بخة", "2 ملغ/5 مل", "5 ملغ/مل"}, {Inhaler, Syrup}, 4500},
    {"Cetirizine", "سيتريزين", "زيرتك", {"10 ملغ", "5 ملغ/5 مل", "10 ملغ"}, {Tablet, Syrup}, 2500},
    {"Loratadine", "لوراتادين", "كلاريتين", {"10 ملغ", "5 ملغ/5 مل", "10 ملغ"}, {Tablet, Syrup}, 2500},
    {"Metronidazole", "ميترونيدازول", "فلاجيل", {"250 ملغ", "500 ملغ", "200 ملغ/5 مل"}, {Tablet, Suspension}, 2000},
    {"Pantoprazole", "بانتوبرازول", "كونترولوك", {"20 ملغ", "40 ملغ", "40 ملغ"}, {Tablet, Injection}, 7000},
    {"Famotidine", "فاموتيدين", "بيبسيد", {"20 ملغ", "40 ملغ", "20 ملغ"}, {Tablet, Tablet}, 3000},
    {"Domperidone", "دومبيريدون", "موتيليوم", {"10 ملغ", "1 ملغ/مل", "10 ملغ"}, {Tablet, Suspension}, 3000},
    {"Ondansetron", "أوندانسيترون", "زوفران", {"4 ملغ", "8 ملغ", "4 ملغ/2 مل"}, {Tablet, Injection}, 6000},
    {"Prednisolone", "بريدنيزولون", "بريدنيزولون", {"5 ملغ", "20 ملغ", "15 ملغ/5 مل"}, {Tablet, Syrup}, 2000},
    {"Dexamethasone", "ديكساميثازون", "ديكادرون", {"0.5 ملغ", "4 ملغ/مل", "8 ملغ/2 مل"}, {Tablet, Injection}, 2500},
    {"Gliclazide", "غليكلازيد", "دياميكرون", {"30 ملغ", "60 ملغ", "80 ملغ"}, {Tablet, Tablet}, 6000},
    {"Glimepiride", "غليميبيريد", "أماريل", {"1 ملغ", "2 ملغ", "4 ملغ"}, {Tablet, Tablet}, 5500},
    {"Sitagliptin", "سيتاغليبتين", "جانوفيا", {"50 ملغ", "100 ملغ", "25 ملغ"}, {Tablet, Tablet}, 28000},
    {"Clopidogrel", "كلوبيدوغريل", "بلافيكس", {"75 ملغ", "300 ملغ", "75 ملغ"}, {Tablet, Tablet}, 9000},
    {"Acetylsalicylic acid",
     "حمض أسيتيل الساليسيليك",
     "أسبرين بروتكت",
     {"81 ملغ", "100 ملغ", "300 ملغ"},
     {Tablet, Tablet},
     1750},
    {"Warfarin", "وارفارين", "كومادين", {"1 ملغ", "3 ملغ", "5 ملغ"}, {Tablet, Tablet}, 3500},
    {"Rosuvastatin", "روسوفاستاتين", "كريستور", {"10 ملغ", "20 ملغ", "5 ملغ"}, {Tablet, Tablet}, 12000},
    {"Valsartan", "فالسارتان", "ديوفان", {"80 ملغ", "160 ملغ", "320 ملغ"}, {Tablet, Tablet}, 9500},
    {"Enalapril", "إنالابريل", "رينيتك", {"5 ملغ", "10 ملغ", "20 ملغ"}, {Tablet, Tablet}, 3000},
    {"Furosemide", "فوروسيميد", "لازكس", {"40 ملغ", "20 ملغ/2 مل", "40 ملغ"}, {Tablet, Injection}, 1500},
    {"Spironolactone", "سبيرونولاكتون", "ألداكتون", {"25 ملغ", "50 ملغ", "100 ملغ"}, {Tablet, Tablet}, 4000},
    {"Levothyroxine", "ليفوثيروكسين", "يوثيروكس", {"25 مكغ", "50 مكغ", "100 مكغ"}, {Tablet, Tablet}, 3500},
    {"Montelukast", "مونتيلوكاست", "سينغولير", {"4 ملغ", "5 ملغ", "10 ملغ"}, {Tablet, Sachet}, 9000},
    {"Fluconazole", "فلوكونازول", "ديفلوكان", {"50 ملغ", "150 ملغ", "200 ملغ"}, {Capsule, Capsule}, 3500},
    {"Aciclovir", "أسيكلوفير", "زوفيراكس", {"200 ملغ", "400 ملغ", "5%"}, {Tablet, Ointment}, 4500},
    {"Cefixime", "سيفيكسيم", "سوبراكس", {"200 ملغ", "400 ملغ", "100 ملغ/5 مل"}, {Capsule, Suspension}, 8000},
    {"Ceftriaxone", "سيفترياكسون", "روسيفين", {"500 ملغ", "1 غم", "2 غم"}, {Injection, Injection}, 3500},
    {"Cefalexin", "سيفالكسين", "كيفلكس", {"250 ملغ", "500 ملغ", "250 ملغ/5 مل"}, {Capsule, Suspension}, 4000},
    {"Clarithromycin", "كلاريثرومايسين", "كلاسيد", {"250 ملغ", "500 ملغ", "125 ملغ/5 مل"}, {Tablet, Suspension}, 10000},
    {"Doxycycline", "دوكسيسيكلين", "فيبراميسين", {"100 ملغ", "100 ملغ", "200 ملغ"}, {Capsule, Tablet}, 3000},
    {"Levofloxacin", "ليفوفلوكساسين", "تافانيك", {"250 ملغ", "500 ملغ", "750 ملغ"}, {Tablet, Tablet}, 9000},
    {"Gabapentin", "غابابنتين", "نيورونتين", {"300 ملغ", "400 ملغ", "600 ملغ"}, {Capsule, Tablet}, 8500},
    {"Pregabalin", "بريغابالين", "ليريكا", {"75 ملغ", "150 ملغ", "300 ملغ"}, {Capsule, Capsule}, 14000},
    {"Sertraline", "سيرترالين", "زولوفت", {"50 ملغ", "100 ملغ", "50 ملغ"}, {Tablet, Tablet}, 9000},
    {"Escitalopram", "إسيتالوبرام", "سيبرالكس", {"10 ملغ", "20 ملغ", "5 ملغ"}, {Tablet, Tablet}, 11000},
    {"Colecalciferol",
     "كوليكالسيفيرول",
     "فيدروب",
     {"1000 وحدة", "50000 وحدة", "2800 وحدة/مل"},
     {Capsule, EyeDrops},
     6000},
    {"Folic acid", "حمض الفوليك", "فوليك", {"5 ملغ", "400 مكغ", "5 ملغ"}, {Tablet, Tablet}, 1250},
    {"Ferrous sulfate", "كبريتات الحديدوز", "فيروجرادومت", {"325 ملغ", "150 ملغ", "125 ملغ/مل"}, {Tablet, Syrup}, 2750},
    {"Mebeverine", "ميبيفيرين", "دوسباتالين", {"135 ملغ", "200 ملغ", "135 ملغ"}, {Tablet, Capsule}, 7000},
    {"Hyoscine butylbromide",
     "بيوتيل بروميد الهيوسين",
     "بسكوبان",
     {"10 ملغ", "20 ملغ/مل", "10 ملغ"},
     {Tablet, Injection},
     3000},
    {"Loperamide", "لوبيراميد", "إيموديوم", {"2 ملغ", "2 ملغ", "1 ملغ/5 مل"}, {Capsule, Syrup}, 2000},
    {"Ambroxol", "أمبروكسول", "ميوكوسولفان", {"30 ملغ", "15 ملغ/5 مل", "30 ملغ/5 مل"}, {Tablet, Syrup}, 2500},
    {"Budesonide",
     "بوديزونيد",
     "بولميكورت",
     {"0.5 ملغ/2 مل", "200 مكغ/بخة", "0.25 ملغ/2 مل"},
     {Inhaler, Inhaler},
     13000},
    {"Fusidic acid", "حمض الفيوسيديك", "فيوسيدين", {"2%", "2%", "1%"}, {Ointment, EyeDrops}, 4500},
    {"Tamsulosin", "تامسولوسين", "أومنيك", {"0.4 ملغ", "0.4 ملغ", "0.4 ملغ"}, {Capsule, Capsule}, 10500},
    {"Allopurinol", "ألوبيورينول", "زيلوريك", {"100 ملغ", "300 ملغ", "100 ملغ"}, {Tablet, Tablet}, 3000},
    {"Colchicine", "كولشيسين", "كولشيسين", {"0.5 ملغ", "1 ملغ", "0.5 ملغ"}, {Tablet, Tablet}, 4000},
    {"Chlorphenamine", "كلورفينيرامين", "بيريتون", {"4 ملغ", "2 ملغ/5 مل", "10 ملغ/مل"}, {Tablet, Syrup}, 1250},
    {"Tobramycin", "توبراميسين", "توبريكس", {"0.3%", "0.3%", "0.3%"}, {EyeDrops, Ointment}, 4000},
    {"Nitrofurantoin", "نيتروفورانتوين", "ماكروبيد", {"50 ملغ", "100 ملغ", "25 ملغ/5 مل"}, {Capsule, Suspension}, 4500},
    {"Methylprednisolone", "ميثيل بريدنيزولون", "ميدرول", {"4 ملغ", "16 ملغ", "40 ملغ/مل"}, {Tablet, Injection}, 6500},
    {"Insulin glargine",
     "الأنسولين غلارجين",
     "لانتوس",
     {"100 وحدة/مل", "100 وحدة/مل", "300 وحدة/مل"},
     {Injection, Injection},
     32000},
};

// product() copies nameAr into the manufacturer field, puts shortAr into non-originator trade
// names and uses gs1Prefix as the leading barcode digits.
struct Manufacturer
{
    const char* nameAr;
    const char* shortAr;
    const char* gs1Prefix; // empty: the maker prints no barcode
};

// The order matters because product() selects entries by makerIndex; an entry with an empty prefix
// gives products without a barcode.
constexpr Manufacturer kManufacturers[] = {
    {"أدوية الحكمة", "الحكمة", "625"},
    {"دار الدواء", "دار الدواء", "625"},
    {"جلفار", "جلفار", "629"},
    {"سبيماكو الدوائية", "سبيماكو", "628"},
    {"فاركو", "فاركو", "622"},
    {"إيفا فارما", "إيفا", "622"},
    {"سيبلا", "سيبلا", "890"},
    {"أجانتا فارما", "أجانتا", "890"},
    {"نوفارتس", "نوفارتس", "760"},
    {"باير", "باير", "400"},
    {"سانوفي", "سانوفي", "300"},
    {"غلاكسو سميث كلاين", "جي إس كي", "500"},
    {"عبدي إبراهيم", "عبدي إبراهيم", "869"},
    {"الشركة العامة لصناعة الأدوية - سامراء", "سامراء", ""},
    {"أوا ميديكا", "أوا", ""},
};

// product() stores this label in dosageForm and also appends it to the trade name.
const char* formName(Form form)
{
    switch (form) {
    case Tablet:
        return "أقراص";
    case Capsule:
        return "كبسول";
    case Syrup:
        return "شراب";
    case Injection:
        return "حقن";
    case Ointment:
        return "مرهم";
    case EyeDrops:
        return "قطرة";
    case Inhaler:
        return "بخاخ";
    case Suspension:
        return "معلق فموي";
    case Sachet:
        return "أكياس";
    }
    // Reached only for a value outside the named enumerators, since every named form returns
    // inside the switch.
    return "أقراص";
}

// Picks one of three pack descriptions for the form. variant is reduced modulo 3, so any index is
// accepted; for example, variant 4 selects the second entry.
const char* packSize(Form form, std::size_t variant)
{
    static constexpr const char* kTablet[] = {"علبة 20 قرص", "علبة 30 قرص", "علبة 10 أقراص"};
    static constexpr const char* kCapsule[] = {"علبة 14 كبسولة", "علبة 28 كبسولة", "علبة 10 كبسولات"};
    static constexpr const char* kLiquid[] = {"قنينة 100 مل", "قنينة 60 مل", "قنينة 120 مل"};
    static constexpr const char* kInjection[] = {"5 أمبولات", "فيال واحد", "10 أمبولات"};
    static constexpr const char* kTube[] = {"أنبوب 15 غم", "أنبوب 30 غم", "أنبوب 5 غم"};
    static constexpr const char* kDrops[] = {"عبوة 5 مل", "عبوة 10 مل", "عبوة 15 مل"};
    static constexpr const char* kInhaler[] = {"عبوة 200 بخة", "20 أمبولة تنفس", "عبوة 120 بخة"};
    static constexpr const char* kSachet[] = {"علبة 28 كيس", "علبة 14 كيس", "علبة 30 كيس"};
    const std::size_t v = variant % 3;
    switch (form) {
    case Tablet:
        return kTablet[v];
    case Capsule:
        return kCapsule[v];
    case Syrup:
    case Suspension:
        return kLiquid[v];
    case Injection:
        return kInjection[v];
    case Ointment:
        return kTube[v];
    case EyeDrops:
        return kDrops[v];
    case Inhaler:
        return kInhaler[v];
    case Sachet:
        return kSachet[v];
    }
    // Fallback for values outside the enum, the same as for tablets.
    return kTablet[v];
}

} // namespace

// Weights the twelve digits 1, 3, 1, 3, … from the left and picks the digit that lifts the total
// to a multiple of ten. Example: 123456789012 has weighted sum 92, so the check digit is (10 - 2)
// % 10 = 8 and the result is 1234567890128. The input must hold at least twelve digit characters;
// nothing here checks that.
std::string SeedCatalog::ean13(const std::string& twelveDigits)
{
    int sum = 0;
    for (std::size_t i = 0; i < 12; ++i)
        sum += (twelveDigits[i] - '0') * (i % 2 == 0 ? 1 : 3);
    // The outer % 10 turns a sum already divisible by ten into check digit 0 rather than 10.
    return twelveDigits + static_cast<char>('0' + (10 - sum % 10) % 10);
}

// Accepts only thirteen ASCII digits whose last digit matches the one ean13() recomputes from the
// first twelve; 1234567890128 passes, 1234567890127 fails.
bool SeedCatalog::isValidEan13(const std::string& code)
{
    if (code.size() != 13)
        return false;
    for (const char c : code)
        if (c < '0' || c > '9')
            return false;
    return ean13(code.substr(0, 12)) == code;
}

CatalogProduct SeedCatalog::product(std::size_t index)
{
    constexpr std::size_t generics = std::size(kGenerics);
    constexpr std::size_t makers = std::size(kManufacturers);
    // The maker index below walks every maker within one block of indices only when these are coprime.
    static_assert(std::gcd(generics + 1, makers) == 1);
    // Mixed radix: generic, then maker, then strength, then form, then pack; beyond that a batch number keeps
    // names distinct at large seed scales.
    std::size_t rest = index;
    // The lowest digit selects the generic, so consecutive indices walk the generics table in
    // order and wrap after the last entry.
    const Generic& g = kGenerics[rest % generics];
    rest /= generics;
    // Adding index ties the maker to the generic as well. For a fixed generic g and rest below the
    // maker count, rest + index = rest × 67 + g. As rest runs from 0 to 14, the maker index
    // therefore takes all 15 values, because 67 and 15 are coprime. Example: index 70 gives
    // generic 4, rest 1 and maker (1 + 70) % 15 = 11.
    const std::size_t makerIndex = (rest + index) % makers;
    const Manufacturer& maker = kManufacturers[makerIndex];
    // rest is divided by the maker count, not by the shifted maker digit, so the remaining digits
    // are still read off index without overlap.
    rest /= makers;
    // The strength digit 0..2 also chooses the form below.
    const std::size_t strengthIndex = rest % 3;
    rest /= 3;
    const std::size_t packIndex = rest % 3;
    // Counts the full cycles of generic × maker × strength × pack below index; it changes only the
    // trade-name suffix, the price offset and the barcode.
    const std::size_t batch = rest / 3;

    // The third strength belongs to the second form (a syrup, an injection, drops), the others to the first.
    const Form form = strengthIndex == 2 ? g.forms[1] : g.forms[0];
    const char* strength = g.strengths[strengthIndex];

    CatalogProduct p;
    p.scientificName = g.inn;
    p.scientificNameAr = g.innAr;
    p.strength = strength;
    p.dosageForm = formName(form);
    p.packSize = packSize(form, packIndex);
    p.manufacturerAr = maker.nameAr;
    // Combines only the generic and the strength, so many products share this name; the maker and
    // the batch appear only in tradeNameAr.
    p.nameAr = std::string(g.innAr) + " " + strength;
    // Originator when the maker equals (index % generics) % makers. Every index below the generic
    // count has rest 0, so that whole first block uses brand names. Index 4 has maker 4 and is the
    // originator. Index 70 has maker 11 against 4, so it gets the generic name plus the maker's
    // short name.
    const bool originator = makerIndex == (index % generics) % makers;
    p.tradeNameAr = (originator ? std::string(g.brandAr) : std::string(g.innAr) + " " + maker.shortAr) + " " +
                    strength + " " + p.dosageForm;
    // Batch 0 gets no suffix, and batch 1 is labelled 2, because the label shows batch + 1.
    if (batch > 0)
        p.tradeNameAr += " - تشغيلة " + std::to_string(batch + 1);
    // Later strength positions and injections cost more; strength position 2 in injection form
    // gives multiplier 1 + 2 + 1 = 4.
    const int multiplier = 1 + static_cast<int>(strengthIndex) + (form == Injection ? 1 : 0);
    // The offset steps through 0 to 1250 by 250. Index 1, for example, is the second generic at
    // strength 0 in capsule form: 3000 × 1 + 250 = 3250.
    p.unitPriceIqd = g.basePriceIqd * multiplier + static_cast<int>((index * 250) % 1500);
    // An empty prefix leaves barcode unset, so the product carries none.
    if (maker.gs1Prefix[0] != '\0') {
        // Prefix, then a 9-digit item number unique per index (12 digits before the check digit).
        char digits[16];
        // %09zu zero-pads the item number to nine digits, and the modulo keeps it below 10^9. With
        // the three-digit prefixes in the table, the buffer gets exactly twelve digits plus the
        // terminator; index 0 gives item number 000100003.
        std::snprintf(digits, sizeof digits, "%s%09zu", maker.gs1Prefix, (index * 7919 + 100003) % 1000000000);
        p.barcode = ean13(digits);
    }
    return p;
}

const std::vector<SeedCatalog::Pharmacy>& SeedCatalog::pharmacies()
{
    // Built once on the first call as a function-local static and returned by reference, so every
    // caller shares one list that lives until the program exits.
    static const std::vector<Pharmacy> list = {
        {"صيدلية الشفاء", "بغداد - الكرادة داخل، قرب ساحة كهرمانة", "07701110001"},
        {"صيدلية دجلة", "بغداد - الأعظمية، شارع عمر بن عبد العزيز", "07701110002"},
        {"صيدلية النور", "بغداد - المنصور، شارع 14 رمضان", "07701110003"},
        {"صيدلية الرحمة", "بغداد - زيونة، شارع الربيعي", "07701110004"},
        {"صيدلية ابن سينا", "بغداد - الكاظمية، قرب باب المراد", "07701110005"},
        {"صيدلية الحياة", "بغداد - اليرموك، الشارع الرئيسي", "07701110006"},
        {"صيدلية الأمل", "بغداد - الدورة، حي الميكانيك", "07701110007"},
        {"صيدلية بابل", "الحلة - شارع أربعين", "07701110008"},
        {"صيدلية الفرات", "كربلاء - شارع الجمهورية", "07701110009"},
        {"صيدلية الرازي", "النجف - حي الأمير", "07701110010"},
        {"صيدلية البصرة المركزية", "البصرة - العشار، شارع الكويت", "07701110011"},
        {"صيدلية الزهراء", "بغداد - الشعب، سوق الشعب", "07701110012"},
        {"صيدلية السلام", "بغداد - الجادرية، قرب الجامعة", "07701110013"},
        {"صيدلية أربيل الحديثة", "أربيل - شارع 100 متر", "07701110014"},
        {"صيدلية الموصل الجديدة", "الموصل - حي الزهور", "07701110015"},
    };
    return list;
}

const std::vector<std::string>& SeedCatalog::returnReasons()
{
    // Same pattern as pharmacies(): one shared, fixed list built on the first call.
    static const std::vector<std::string> list = {
        "قرب انتهاء الصلاحية",  "عبوات تالفة أثناء النقل",      "مادة غير مطابقة للطلب",
        "كمية زائدة عن الحاجة", "تغير لون الأقراص داخل العبوة",
    };
    return list;
}

const std::vector<std::string>& SeedCatalog::adjustmentReasons()
{
    // Same pattern: one shared, fixed list built on the first call.
    static const std::vector<std::string> list = {
        "استلام شحنة من المورد", "جرد دوري نهاية الشهر",   "عبوات منتهية الصلاحية أُتلفت",
        "كسر أثناء التخزين",     "تحويل من المخزن الفرعي",
    };
    return list;
}

const std::vector<std::string>& SeedCatalog::shelves()
{
    // Same pattern: the shelf labels are built once and shared by reference.
    static const std::vector<std::string> list = {"A-01", "A-02", "A-03", "B-01",    "B-02",   "B-04",
                                                  "C-01", "C-03", "D-02", "ثلاجة 1", "ثلاجة 2"};
    return list;
}

} // namespace talvo::demo
