#include "machine/machine.h"

#include <algorithm>

#include "machine/bios.h"
#include "machine/dma8237.h"
#include "machine/dos.h"
#include "machine/gf1.h"
#include "machine/keyboard.h"
#include "machine/lpt_dac.h"
#include "machine/opl2.h"
#include "machine/pc_speaker.h"
#include "machine/pic.h"
#include "machine/pit.h"
#include "machine/sb_dsp.h"
#include "machine/system_control.h"
#include "machine/vga.h"
#include "machine/xms.h"

namespace machine {

Machine::Machine(MachineConfig machine_config) : config(std::move(machine_config)) {
  pic = std::make_unique<Pic>(ports);
  pit = std::make_unique<Pit>(clock, ports, [this] { pic->raise(0); });
  keyboard = std::make_unique<Keyboard>(clock, ports, [this] { pic->raise(1); });
  system_control = std::make_unique<SystemControl>(clock, ports, *pit);
  vga = std::make_unique<Vga>(clock, ports);
  bios = std::make_unique<Bios>(*this);
  dos = std::make_unique<Dos>(*this, config.dos_directory, config.dos_data_directory);
  if (config.xms_present) xms = std::make_unique<Xms>(*this, config.xms_free_kb);
  pc_speaker = std::make_unique<PcSpeaker>(clock, audio, *pit, *system_control);
  if (config.lpt_dac_present) lpt_dac = std::make_unique<LptDac>(clock, ports, audio);
  if (config.opl_present) opl2 = std::make_unique<Opl2>(clock, ports, audio);
  seat_gus(config.gus_present, config.gus_port, config.gus_irq);
  dma = std::make_unique<Dma8237>(
      ports, [this](uint32_t address, uint8_t* bytes, size_t count) { read(address, bytes, count); });
  seat_sound_blaster(config.sound_blaster);
}

void Machine::seat_sound_blaster(const SoundBlasterConfig& card) {
  if (sound_blaster) sound_blaster->catch_up();  // what it played until now is heard
  sound_blaster.reset();                         // its ports, its DMA channel and its sound source go with it
  sound_blaster_card_ = card;
  if (card.model != SoundBlasterModel::None)
    sound_blaster =
        std::make_unique<SbDsp>(clock, ports, *dma, audio, card, [this, line = card.irq] { pic->raise(line); });
}

void Machine::seat_gus(bool present, uint16_t port, uint8_t irq) {
  gf1.reset();
  gus_card_.reset();
  if (!present) return;
  gus_card_ = GusPlace{port, irq};
  gf1 = std::make_unique<Gf1>(clock, ports, audio, port, [this, irq] { pic->raise(irq); });
}

Machine::~Machine() = default;

int Machine::run_program(const std::function<void()>& program) {
  bind_pc(&pc);
  try {
    program();
    return 0;  // a program that returns ends like one that calls DOS function 4Ch with 0
  } catch (const ProcessExit& exit) {
    return exit.status;
  } catch (const PowerOff&) {
    return -1;
  }
}

void Machine::catch_up_devices() {
  // A device that plays in batches fetches its bytes from memory as it catches up: it must have
  // fetched every byte due by now before the program goes on to write memory, as it would have
  // at each sample's own time.
  // Such a device gives the host mixer its catch-up with its sound source.
  audio.catch_up_sources();
}

void Machine::run_for(Time duration) {
  Time remaining = duration;
  for (;;) {
    Time next = clock.next_event_time();
    Time now = clock.now();
    if (next == Clock::NEVER || next - now > remaining) {
      clock.advance_to(now + remaining);
      break;
    }
    remaining -= next - now;
    clock.advance_to(next);
    catch_up_devices();
    deliver_interrupts();
  }
  catch_up_devices();
  deliver_interrupts();
  if (powered_off()) throw PowerOff{};
}

void Machine::deliver_interrupts() {
  while (interrupt_flag && pic->has_deliverable()) {
    int vector = pic->acknowledge();
    if (vector < 0) break;
    Registers registers;
    ++interrupt_depth_;
    call(get_vector(uint8_t(vector)), registers, true);
    --interrupt_depth_;
  }
}

void Machine::skip_repeated_reads(uint16_t port, uint8_t mask) {
  // The stretch skipped at once is bounded, so a poll that never ends still looks at the power
  // switch now and then.
  constexpr Time LONGEST_SKIP = 100 * MILLISECOND;
  Time now = clock.now();
  Time limit = std::min({ports.steady_until(port, mask), clock.next_event_time(), power_off_time_, now + LONGEST_SKIP});
  if (limit <= now) return;
  // Read k of the poll comes k port accesses from now; those before the limit repeat the answer.
  int64_t repeated_reads = (limit - now - 1) / PORT_ACCESS_COST;
  clock.advance_to(now + repeated_reads * PORT_ACCESS_COST);
}

void Machine::halt_until(Time until) {
  Time next = std::min(clock.next_event_time(), until);
  run_for(next == Clock::NEVER ? MILLISECOND : std::max<Time>(next - clock.now(), 0));
}

FarPtr Machine::get_vector(uint8_t number) const {
  const uint8_t* entry = &ram_[number * 4u];
  return FarPtr{uint16_t(entry[2] | (entry[3] << 8)), uint16_t(entry[0] | (entry[1] << 8))};
}

void Machine::set_vector(uint8_t number, FarPtr target) {
  uint8_t* entry = &ram_[number * 4u];
  entry[0] = uint8_t(target.offset);
  entry[1] = uint8_t(target.offset >> 8);
  entry[2] = uint8_t(target.segment);
  entry[3] = uint8_t(target.segment >> 8);
}

FarPtr Machine::install_routine(uint16_t code_segment, Routine routine) {
  uint16_t& offset = next_routine_offset_[code_segment];
  offset = uint16_t(offset + 0x10);
  FarPtr address{code_segment, offset};
  routines_[address.linear()] = std::move(routine);
  return address;
}

void Machine::call(FarPtr target, Registers& registers, bool as_interrupt) {
  auto routine = routines_.find(target.linear());
  bool saved_flag = interrupt_flag;
  if (as_interrupt) interrupt_flag = false;  // INT and hardware interrupts clear IF; IRET restores it
  if (routine != routines_.end()) {
    Routine code = routine->second;  // a copy: the routine may replace its own table entry
    code(registers);
  }
  if (as_interrupt) interrupt_flag = saved_flag;
}

uint8_t Machine::read(uint32_t address) {
  if (is_video(address)) return vga->read(address);
  return address < MEMORY_BYTES ? ram_[address] : 0xFF;
}

void Machine::read(uint32_t address, uint8_t* bytes, size_t count) {
  const uint64_t end = uint64_t(address) + count;
  const bool plain_ram = end <= ram_top_ || (address >= 0xC0000 && end <= MEMORY_BYTES);
  if (plain_ram) {
    std::copy_n(&ram_[address], count, bytes);
    return;
  }
  for (size_t i = 0; i < count; ++i) bytes[i] = read(uint32_t(address + i));
}

void Machine::write(uint32_t address, uint8_t value) {
  if (is_video(address)) {
    vga->write(address, value);
  } else if (address < ram_top_ || (address >= 0x100000 && address < MEMORY_BYTES)) {
    ram_[address] = value;  // the ROM above C0000h is not writable
  }
}

}  // namespace machine
